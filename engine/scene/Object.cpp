/*
 * Numbers objects in creation order and empties their shared life record on destruction.
 */
#include "engine/scene/Object.h"

namespace engine {
namespace {
uint64_t g_nextId = 1;
}

Object::Object() : _life(std::make_shared<ObjectLife>()), _id(g_nextId++) {
    _life->object = this;
}

Object::~Object() {
    _life->object = nullptr;
    ++s_destroyed;
}

}  // namespace engine
