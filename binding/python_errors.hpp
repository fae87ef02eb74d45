// Raising Python exceptions from native code: messages decoded leniently, C++ exceptions translated.
#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <string_view>

namespace tarvel_binding {

// Sets `type` with a message decoded leniently, so that an odd byte in a message cannot replace the
// intended exception with a decoding error.
inline void set_error(PyObject* type, std::string_view message) noexcept {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) return;  // the decoding failure (MemoryError) stands
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

// Translates the exception being handled (std::bad_alloc into MemoryError, anything else into
// RuntimeError); always returns nullptr for the caller to return.
inline PyObject* raise_from_current_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    set_error(PyExc_RuntimeError, e.what());
  } catch (...) {
    set_error(PyExc_RuntimeError, "unknown native exception");
  }
  return nullptr;
}

}  // namespace tarvel_binding
