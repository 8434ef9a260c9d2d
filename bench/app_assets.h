#pragma once
// The pages read the character's pictures beside the program (data/app_assets). A benchmark
// program copied elsewhere would draw them without the character and measure less than the
// window draws, so it stops with an error instead.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <string>

#include "app/ui/app_image.h"

namespace velquin::bench {

inline bool appAssetsFound(benchmark::State& state) {
    const QString pictures = appAssetsRoot() + QStringLiteral("/assets/images/pobbi-expressions");
    if (QFileInfo(pictures).isDir())
        return true;
    const std::string why = "the character's pictures are not at " + pictures.toStdString();
    state.SkipWithError(why.c_str());
    return false;
}

}  // namespace velquin::bench
