#pragma once
// A readable and writable property: a getter of the property's name and a setter, over a private
// member of the same name with a trailing underscore. Records with many plain fields use it.

#define VQ_PROPERTY(Type, name, setter, init)          \
 public:                                               \
  const Type& name() const { return name##_; }         \
  void setter(const Type& value) { name##_ = value; }  \
                                                       \
 private:                                              \
  Type name##_ = init;
