#pragma once

#include "platform/base/WinTypes.h"

// The framework's root class and its run-time class records: a class that
// declares itself dynamic can say what it is and what it derives from,
// without the compiler's RTTI names.

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF: the class is not serialisable
    CObject* (*m_pfnCreateObject)();   // null for a class that cannot be made by name
    const CRuntimeClass* m_pBaseClass; // null for CObject itself
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// In the class body: the record and the override that returns it.
#define DECLARE_DYNAMIC(name)                                                                      \
public:                                                                                            \
    static const CRuntimeClass class##name;                                                        \
    const CRuntimeClass* GetRuntimeClass() const override;

// In one source file: the record's contents.
#define IMPLEMENT_DYNAMIC(name, base)                                                              \
    const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), 0xFFFF,        \
                                             nullptr, RUNTIME_CLASS(base)};                        \
    const CRuntimeClass* name::GetRuntimeClass() const {                                           \
        return RUNTIME_CLASS(name);                                                                \
    }
