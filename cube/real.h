// The number type of all geometry, and arrays indexed from a chosen first index.
#pragma once

using Real = double;

// A fixed array whose elements are numbered First..Last, as the geometry numbers corners and
// matrix rows from 1. Zero-initialised like every other global of the program.
template <typename T, int First, int Last> struct IndexedArray {
  T Items[Last - First + 1]{};
  T &operator[](int Index) { return Items[Index - First]; }
  const T &operator[](int Index) const { return Items[Index - First]; }
};
