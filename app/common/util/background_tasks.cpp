#include "app/common/util/background_tasks.h"

#include <QStringDecoder>
#include <stdexcept>

#include "app/common/util/yaml_writer.h"
#include "base/worker.h"

namespace velquin {

base::Task<std::optional<QString>> readTextFileTask(std::filesystem::path path,
                                                    base::FileOps& files) {
    return base::onWorker([path = std::move(path), &files]() -> std::optional<QString> {
        auto bytes = files.readIfExists(path);
        if (!bytes) {
            return std::nullopt;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text =
            decoder(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
        if (decoder.hasError()) {
            throw std::runtime_error("malformed UTF-8 in " + path.string());
        }
        return text;
    });
}

base::Task<std::string> encodeYamlTask(base::Json value) {
    return base::onWorker([value = std::move(value)] { return yaml.encode(value); });
}

}  // namespace velquin
