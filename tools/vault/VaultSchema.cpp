#include "tools/vault/VaultSchema.h"

namespace corvalo::tools::vault {

using namespace text;

const SchemaType* Schema::FindType(const std::string& name) const {
    for (const SchemaType& t : mTypes) {
        if (t.mName == name) return &t;
    }
    return nullptr;
}

const SchemaClass* Schema::FindClass(const std::string& name) const {
    for (const SchemaClass& c : mClasses) {
        if (c.mName == name) return &c;
    }
    return nullptr;
}

bool ParseSchema(const std::string& text, Schema& out, std::string& error) {
    out = Schema();
    SchemaClass* open = nullptr;
    const bool ok = ForLines(text, error, [&](const std::vector<std::string>& w, std::string& why) {
        uint64_t n = 0;
        if (w[0] == "type") {
            if (w.size() < 3 || !ToNumber(w[2], n) || n > 0xFFFF) return false;
            SchemaType t;
            t.mName = w[1];
            t.mSize = uint32_t(n);
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i] == "handled") t.mHandled = true;
                else if (w[i] == "cxx" && i + 1 < w.size()) t.mCxx = w[++i];
                else return false;
            }
            out.mTypes.push_back(t);
            return true;
        }
        if (w[0] == "class") {
            if (open || w.size() < 2) return false;
            SchemaClass c;
            c.mName = w[1];
            c.mKey = Attrib::StringToKey(c.mName.c_str());
            uint32_t forms = 0;
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "outofline") {
                    c.mOutOfLine = true;
                    continue;
                }
                if (w[i] == "bykey") forms |= kFormByKey;
                else if (w[i] == "byreference") forms |= kFormByReference;
                else if (w[i] == "bycollection") forms |= kFormByCollection;
                else if (w[i] == "default") forms |= kFormDefault;
                if (forms != 0 && (w[i] == "bykey" || w[i] == "byreference" || w[i] == "bycollection" || w[i] == "default"))
                    continue;
                if (i + 1 >= w.size() || !ToNumber(w[i + 1], n)) return false;
                if (w[i] == "layout" && n <= 2976) c.mLayoutSize = uint32_t(n);
                else if (w[i] == "reserve" && n <= 0xFFFF) c.mReserve = uint32_t(n);
                else if (w[i] == "layout") {
                    why = "class " + c.mName + ": layout above 2976 bytes";
                    return false;
                } else return false;
                ++i;
            }
            if (forms) c.mForms = forms;
            out.mClasses.push_back(c);
            open = &out.mClasses.back();
            return true;
        }
        if (w[0] == "end") {
            if (!open) return false;
            open = nullptr;
            return true;
        }
        if (w[0] == "field") {
            if (!open || w.size() < 3) return false;
            SchemaField f;
            f.mKey = FieldKeyOf(w[1]);
            if (f.mKey == Attrib::StringToKey(w[1].c_str())) f.mName = w[1];  // else given by raw key
            f.mType = w[2];
            const SchemaType* type = out.FindType(f.mType);
            if (!type) {
                why = "unknown type " + f.mType;
                return false;
            }
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i] == "hidden") {
                    f.mHidden = true;
                    continue;
                }
                if (w[i] == "key" && f.mName.size() && i + 1 < w.size() && ToNumber(w[i + 1], n)) {
                    f.mKey = n;  // a field known by key, named by us
                    f.mExplicitKey = true;
                    ++i;
                    continue;
                }
                if (i + 1 >= w.size() || !ToNumber(w[i + 1], n) || n > 0xFFFF) return false;
                if (w[i] == "offset") f.mLaidOut = true, f.mOffset = uint16_t(n);
                else if (w[i] == "array" && n > 0) f.mCapacity = uint16_t(n);
                else if (w[i] == "align" && n <= 0xFF) f.mAlignment = uint8_t(n);
                else return false;
                ++i;
            }
            if (f.mHidden && !f.mLaidOut) return false;
            const uint64_t bytes = f.mCapacity ? 8 + uint64_t(f.mCapacity) * type->mSize : type->mSize;
            if (f.mLaidOut && f.mOffset + bytes > open->mLayoutSize) {
                why = "field " + w[1] + " does not fit the layout";
                return false;
            }
            for (const SchemaField& other : open->mFields) {
                if (other.mKey == f.mKey) {
                    why = "field " + w[1] + " twice";
                    return false;
                }
            }
            open->mFields.push_back(f);
            return true;
        }
        return false;
    });
    if (ok && open) {
        error = "class " + open->mName + " has no end";
        return false;
    }
    return ok;
}

}  // namespace corvalo::tools::vault
