/*
 * Defines CObject's class record by hand, because IMPLEMENT_DYNAMIC needs a base to name.
 */
#include "platform/base/Object.h"

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                             nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}
