/*
 * Files values in a map under the list of page storage keys met from a view upwards, so a read
 * finds a write only while that chain is the same.
 */
#include "engine/views/page_storage.h"

namespace engine {

namespace {
void addKeyOf(const Element& e, QStringList& into) {
    // The cast gives null for a missing key or one of another type, and such views add nothing.
    if (auto* k = dynamic_cast<const PageStorageKey*>(e.view().key().get()))
        into.push_back(k->value());
}
}  // namespace

QStringList PageStorageBucket::identifierOf(const BuildContext& context) {
    QStringList id;
    addKeyOf(context, id);
    context.visitAncestorElements([&](Element& e) {
        addKeyOf(e, id);
        // Goes on past the nearest PageStorage: key "a" below key "b" gives ["a", "b"].
        return true;
    });
    return id;
}

void PageStorageBucket::writeState(const BuildContext& context, std::any value) {
    QStringList id = identifierOf(context);
    if (!id.isEmpty())
        values_[std::move(id)] = std::move(value);
}

const std::any* PageStorageBucket::readState(const BuildContext& context) const {
    const QStringList id = identifierOf(context);
    if (id.isEmpty())
        return nullptr;
    auto it = values_.find(id);
    // Points into the map, so a later write under the same identifier changes the value seen
    // through it.
    return it == values_.end() ? nullptr : &it->second;
}

PageStorageBucket* PageStorage::of(const BuildContext& context) {
    InheritedElement* e = context.getElementForInheritedViewOfExactType<PageStorage>();
    return e ? static_cast<const PageStorage&>(e->view()).bucket.get() : nullptr;
}

}  // namespace engine
