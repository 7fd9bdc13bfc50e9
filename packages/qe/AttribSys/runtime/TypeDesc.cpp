#include "AttribSys/runtime/TypeDesc.h"

#include <cstring>

#include "AttribSys/runtime/Key.h"

namespace Attrib {

namespace {
const uint64_t* sHandlerIds = nullptr;
const ITypeHandler* const* sHandlers = nullptr;
uint32_t sHandlerCount = 0;
}  // namespace

const TypeDesc* TypeDesc::gTypeIndexTable = nullptr;

TypeDesc::TypeDesc(const char* name, uint32_t size)
    : mType(StringToTypeID(name)), mName(name), mHandler(Lookup(mType)), mSize(size & 0xFFFFFF),
      mHandlerBits(mHandler ? mHandler->mHandlerBits : 0) {}

void TypeDesc::Construct(void* address, const void* source) const {
    if (Has(ITypeHandler::kConstruct)) mHandler->Construct(address, source);
    else std::memset(address, 0, mSize);
}

void TypeDesc::Destruct(void* address) const {
    if (Has(ITypeHandler::kDestruct)) mHandler->Destruct(address);
}

void TypeDesc::Clean(void* address) const {
    if (Has(ITypeHandler::kClean)) mHandler->Clean(address);
}

const ITypeHandler* TypeDesc::Lookup(uint64_t typeKey) {
    uint32_t i = 0;
    while (i < sHandlerCount) {
        if (sHandlerIds[i] == typeKey) return sHandlers[i];
        i = typeKey < sHandlerIds[i] ? 2 * i + 1 : 2 * i + 2;
    }
    return nullptr;
}

void TypeDesc::SetHandlerTable(const uint64_t* ids, const ITypeHandler* const* handlers, uint32_t count) {
    sHandlerIds = ids;
    sHandlers = handlers;
    sHandlerCount = ids && handlers ? count : 0;
}

}  // namespace Attrib
