/*
 * Holds at most one GObject reference: the explicit constructor adopts one, ref() and copies add
 * one, moves hand it over, and destruction drops it.
 */
#pragma once
#include <glib-object.h>

#include <utility>

namespace brevanta {

// Owns one GObject reference.
template <class T>
class GPtr {
 public:
  GPtr() = default;
  explicit GPtr(T* adopted) : p_(adopted) {}
  GPtr(const GPtr& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GPtr(GPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Because o is a by-value parameter, the swapped-out pointer is unreffed when o is destroyed.
  GPtr& operator=(GPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GPtr() {
    if (p_) g_object_unref(p_);
  }
  static GPtr ref(T* borrowed) { return GPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr); }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace brevanta
