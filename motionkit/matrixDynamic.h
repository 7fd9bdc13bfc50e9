#pragma once
// A resizable two-dimensional array on the kit heap, stored row by row, persisted as "rows",
// "cols" and the rows x cols elements as "data".

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/consoleFormatterBase.h"
#include "motionkit/persistent.h"

namespace RuRode {

template <class T> class matrixBase {
public:
    virtual ~matrixBase() = default;
    virtual void setRowColCount(int32_t rows, int32_t columns) = 0;
    virtual void setData(T* data) = 0;

    void set(T value) {
        int64_t n = int64_t(mRows) * mCols;
        for (int64_t i = 0; i < n; ++i) mData[i] = value;
    }
    T* getData() const { return mData; }
    int32_t getRowCount() const { return mRows; }
    int32_t getColCount() const { return mCols; }
    T& at(int32_t row, int32_t column) { return mData[row * mCols + column]; }

protected:
    T* mData = nullptr;  // owned; null when empty
    int32_t mRows = 0;
    int32_t mCols = 0;
};

template <class T> class matrixDynamic : public persistable<matrixDynamic<T>>, public matrixBase<T> {
public:
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>, "matrices hold float or int");

    ~matrixDynamic() override { kitDeleteArray(this->mData); }

    // The same element count keeps the elements in place; otherwise new ones, not initialised.
    void setRowColCount(int32_t rows, int32_t columns) override {
        int64_t count = int64_t(rows) * columns;
        if (count == int64_t(this->mRows) * this->mCols) {
            this->mRows = rows;
            this->mCols = columns;
            return;
        }
        kitDeleteArray(this->mData);
        this->mData = nullptr;
        this->mRows = rows;
        this->mCols = columns;
        if (count > 0) this->mData = kitNewArray<T>(uint32_t(count));
    }
    void setData(T*) override {}

    void persist(archive& ar) override {
        int32_t rows = this->mRows;
        int32_t cols = this->mCols;
        ar.persist("rows", rows);
        ar.persist("cols", cols);
        if (ar.isReading()) {
            // Counts that are negative or promise more elements than the data holds are damage.
            int64_t count = int64_t(rows) * cols;
            if (ar.failed() || rows < 0 || cols < 0 || uint64_t(count) * sizeof(T) > ar.readLimit()) {
                if (!ar.failed()) ar.fail();
                rows = cols = 0;
            }
            setRowColCount(rows, cols);
            if (rows > 0 && cols > 0 && !this->mData) {
                ar.fail();
                this->mRows = this->mCols = 0;
            }
        }
        consoleFormatterBase* formatter = ar.getFormatter();
        int32_t previousWrap = 0;
        if (this->mCols != 1) previousWrap = formatter->setArrayWrap(this->mCols);
        ar.persistArray("data", this->mData, this->mRows * this->mCols);
        if (this->mCols != 1) formatter->setArrayWrap(previousWrap);
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<matrixDynamic>::composeName({"matrixDynamic<", typeName<T>(), ">"});
    }
};

}  // namespace RuRode
