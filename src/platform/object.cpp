/*
 * Ties an Object's registry entry to its lifetime, from constructor to destructor.
 */
#include "platform/object.h"

namespace hive {

Object::Object() : _id(detail::g_objectRegistry.Insert(this)) {}

Object::~Object() {
    detail::g_objectRegistry.Erase(_id);
}

}  // namespace hive
