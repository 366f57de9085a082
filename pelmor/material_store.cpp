// Values handed from one command to the next material window: the MaterialToEdit store.
#include "pelmor/material_store.h"

#include <utility>

namespace pelmor {

namespace {
MaterialToEdit& store() {
    static MaterialToEdit values;
    return values;
}
}  // namespace

int32_t storeMaterialToEdit(const MaterialToEdit& values) {
    store() = values;
    return values.listRow;
}

MaterialToEdit takeMaterialToEdit() { return std::exchange(store(), MaterialToEdit{}); }

}  // namespace pelmor
