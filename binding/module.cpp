// The host module `tarvel_impact._tarvel_impact`: the `Impact` handle over an impact::Session,
// written against the stable C API so one build serves every interpreter from 3.10 on.
//
// Every entry point is noexcept and converts C++ exceptions into Python ones: std::bad_alloc into
// MemoryError, anything else into RuntimeError. Nothing here releases the interpreter lock.
#define PY_SSIZE_T_CLEAN
#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030A0000
#endif
#include <Python.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "impact/session.hpp"
#include "python_errors.hpp"

namespace {

// The name under which thread-binding errors refer to the handle type.
constexpr const char kQualifiedName[] = "_tarvel_impact::PyImpact";

// Everything a handle owns beside the object header.
struct Handle {
  Handle(impact::Session s, unsigned long owner) noexcept : session(std::move(s)), owner_thread(owner) {}

  impact::Session session;
  std::atomic<std::int64_t> borrow_flag{0};  // 0 free, -1 while a command runs
  unsigned long owner_thread;                // PyThread_get_thread_ident() of the creator
};

struct PyImpact {
  PyObject ob_base;
  Handle handle;  // constructed in place by impact_new, after the interpreter allocated the object
};

Handle& handle_of(PyObject* self) noexcept { return reinterpret_cast<PyImpact*>(self)->handle; }

// Created once per process on the first import and kept for later ones: the handle type and the
// exception raised when a handle is used from a thread that does not own it. The latter derives
// from BaseException so that an ordinary `except Exception` does not swallow a threading bug.
PyObject* g_impact_type = nullptr;
PyObject* g_unsendable_error = nullptr;

using tarvel_binding::raise_from_current_exception;
using tarvel_binding::set_error;

// Reads a `str` argument as UTF-8. On failure sets TypeError naming the argument (or the encoder's
// UnicodeEncodeError for lone surrogates) and returns false. The view lives as long as `arg` and, when
// `encoded` is given, as long as what it then holds: a str that is not all ASCII is encoded into a new
// bytes object there, given back after the call, instead of the UTF-8 copy the interpreter would keep
// beside the caller's str for as long as that lives (an ASCII str is read in place either way).
bool utf8_argument(PyObject* arg, const char* function, const char* name, std::string_view& out,
                   PyObject** encoded = nullptr) noexcept {
  if (!PyUnicode_Check(arg)) {
    PyObject* type_name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(arg)), "__name__");
    if (type_name == nullptr) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "%s argument '%s' must be str", function, name);
    } else {
      PyErr_Format(PyExc_TypeError, "%s argument '%s' must be str, not %S", function, name, type_name);
      Py_DECREF(type_name);
    }
    return false;
  }
  if (encoded != nullptr) {
    PyObject* ascii = PyObject_CallMethod(arg, "isascii", nullptr);
    if (ascii == nullptr) return false;
    const int is_ascii = PyObject_IsTrue(ascii);
    Py_DECREF(ascii);
    if (is_ascii < 0) return false;
    if (is_ascii == 0) {
      *encoded = PyUnicode_AsUTF8String(arg);
      if (*encoded == nullptr) return false;
      char* data = nullptr;
      Py_ssize_t size = 0;
      if (PyBytes_AsStringAndSize(*encoded, &data, &size) < 0) return false;
      out = std::string_view(data, static_cast<std::size_t>(size));
      return true;
    }
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(arg, &size);
  if (data == nullptr) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

// Owns one reference until the scope ends.
struct OwnedRef {
  PyObject* object = nullptr;
  ~OwnedRef() { Py_XDECREF(object); }
};

// A str built from pieces of UTF-8 text, each decoded and appended to it; CPython grows the str in
// place while no one else holds it. Pieces end before a UTF-8 lead byte, so that decoding them one by
// one gives what decoding the whole would.
class StrBuilder {
 public:
  StrBuilder() = default;
  StrBuilder(const StrBuilder&) = delete;
  StrBuilder& operator=(const StrBuilder&) = delete;
  ~StrBuilder() { Py_XDECREF(str_); }

  // About how many bytes the whole text takes, before the first piece.
  void expect(std::size_t bytes) noexcept { expected_ = bytes; }

  // Appends the next piece; false with the Python error set.
  bool add(const char* data, std::size_t n) noexcept {
    PyObject* piece = PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), "replace");
    if (piece == nullptr) return false;
    if (str_ == nullptr) {
      str_ = piece;
      // The str's block is grown once to the whole text's size and shrunk back: a block that large gets
      // a mapping of its own, which the appends then extend in place (the allocator remaps it) instead
      // of copying the str to a larger heap block at each step and leaving the old one resident.
      // Failing that, the appends work as they would have.
      if (expected_ > n) {
        const Py_ssize_t chars = PyUnicode_GetLength(str_);  // fewer than n bytes where the text is not ASCII
        if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(expected_)) < 0) {
          PyErr_Clear();
        } else if (PyUnicode_Resize(&str_, chars) < 0) {
          Py_CLEAR(str_);
          return false;
        }
      }
      return true;
    }
    PyUnicode_Append(&str_, piece);
    Py_DECREF(piece);
    return str_ != nullptr;
  }

  bool empty() const noexcept { return str_ == nullptr; }
  void clear() noexcept { Py_CLEAR(str_); }
  PyObject* release() noexcept { return std::exchange(str_, nullptr); }

 private:
  PyObject* str_ = nullptr;
  std::size_t expected_ = 0;
};

// The response as a str. A long response is handed over a piece at a time, and the pages of the
// text already handed over are returned to the system at once: the text and the str so never both
// exist in full.
PyObject* response_str(std::string& text) noexcept {
  constexpr std::size_t kWhole = std::size_t{8} << 20;  // decoded at once up to this size
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const std::size_t size = text.size();
  if (size <= kWhole) return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(size), "replace");
  const long page_size = sysconf(_SC_PAGESIZE);
  const auto page = static_cast<std::uintptr_t>(page_size > 0 ? page_size : 4096);
  char* const data = text.data();
  StrBuilder out;
  out.expect(size);
  std::size_t at = 0;
  std::uintptr_t released = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  while (at < size) {
    std::size_t n = std::min(kPiece, size - at);
    while (at + n < size && n > 1 && (static_cast<unsigned char>(data[at + n]) & 0xC0) == 0x80) --n;
    if (!out.add(data + at, n)) return nullptr;
    at += n;
    // The whole pages handed over go back, a piece at a time; the text is not read again, only freed.
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data + at) / page * page;
    if (end >= released + (std::uintptr_t{1} << 20)) {
      madvise(reinterpret_cast<void*>(released), end - released, MADV_DONTNEED);
      released = end;
    }
  }
  return out.release();
}

// Takes the report of a long run while it is written: each piece is decoded into the str while it
// is still in the cache, and the whole text is never held beside the str.
class PiecesToStr final : public impact::ResponsePieces {
 public:
  void expect(std::size_t bytes) override { str.expect(bytes); }
  void piece(std::string_view text) override {
    if (!str.add(text.data(), text.size())) {
      failed = true;  // the Python error stays set; the command stops writing
      throw std::bad_alloc();
    }
  }
  void discard() noexcept override { str.clear(); }

  StrBuilder str;
  bool failed = false;
};

// Releases the borrow flag when a command leaves, whichever way it leaves.
class BorrowGuard {
 public:
  explicit BorrowGuard(std::atomic<std::int64_t>& flag) noexcept : flag_(flag) {}
  ~BorrowGuard() { flag_.store(0); }
  BorrowGuard(const BorrowGuard&) = delete;
  BorrowGuard& operator=(const BorrowGuard&) = delete;

 private:
  std::atomic<std::int64_t>& flag_;
};

PyObject* impact_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  static char kSpecJson[] = "spec_json";
  static char* kKeywords[] = {kSpecJson, nullptr};
  PyObject* arg = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Impact", kKeywords, &arg)) return nullptr;
  std::string_view text;
  if (!utf8_argument(arg, "Impact()", "spec_json", text)) return nullptr;
  try {
    impact::Session session;
    if (const impact::Checked opened = session.open(text); !opened) {
      set_error(PyExc_ValueError, opened.error().message());
      return nullptr;
    }
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = (alloc != nullptr ? alloc : PyType_GenericAlloc)(type, 0);
    if (self == nullptr) return nullptr;
    new (&reinterpret_cast<PyImpact*>(self)->handle) Handle(std::move(session), PyThread_get_thread_ident());
    return self;
  } catch (...) {
    return raise_from_current_exception();
  }
}

// Reports a handle dropped on a thread that does not own it. Its contents are deliberately leaked:
// they belong to the owner thread, and the drop may run while that thread is not looking.
void report_foreign_drop(PyObject* type) noexcept {
  PyObject *saved_type, *saved_value, *saved_traceback;
  PyErr_Fetch(&saved_type, &saved_value, &saved_traceback);
  PyErr_Format(PyExc_RuntimeError, "%s is unsendable, but is being dropped on another thread", kQualifiedName);
  PyErr_WriteUnraisable(type);  // the type, not the dying object: the hook must not revive it
  PyErr_Restore(saved_type, saved_value, saved_traceback);
}

void impact_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  Handle& handle = handle_of(self);
  if (handle.owner_thread == PyThread_get_thread_ident()) {
    handle.~Handle();
  } else {
    report_foreign_drop(reinterpret_cast<PyObject*>(type));
  }
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  (free_object != nullptr ? free_object : PyObject_Free)(self);
  Py_DECREF(type);
}

PyObject* impact_command(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
  static char kCmdJson[] = "cmd_json";
  static char* kKeywords[] = {kCmdJson, nullptr};
  PyObject* arg = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:command", kKeywords, &arg)) return nullptr;

  Handle& handle = handle_of(self);
  if (handle.owner_thread != PyThread_get_thread_ident()) {
    PyErr_Format(g_unsendable_error, "%s is unsendable, but sent to another thread", kQualifiedName);
    return nullptr;
  }
  std::int64_t expected = 0;
  if (!handle.borrow_flag.compare_exchange_strong(expected, -1)) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    return nullptr;
  }
  BorrowGuard guard(handle.borrow_flag);

  std::string_view text;
  OwnedRef encoded;
  if (!utf8_argument(arg, "command()", "cmd_json", text, &encoded.object)) return nullptr;
  try {
    PiecesToStr pieces;
    std::string response = handle.session.command(text, &pieces);
    if (pieces.failed) return nullptr;
    // Only a command that could not even build its error text answers nothing.
    if (response.empty()) return PyErr_NoMemory();
    if (pieces.str.empty()) return response_str(response);
    if (!pieces.str.add(response.data(), response.size())) return nullptr;
    return pieces.str.release();
  } catch (...) {
    return raise_from_current_exception();
  }
}

PyObject* impact_version(PyObject*, PyObject*) noexcept {
  return PyUnicode_FromStringAndSize(impact::kVersion.data(), static_cast<Py_ssize_t>(impact::kVersion.size()));
}

PyMethodDef impact_methods[] = {
    {"command", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(impact_command)),
     METH_VARARGS | METH_KEYWORDS,
     "command($self, cmd_json)\n--\n\nApply a command JSON and return the response JSON."},
    {"version", impact_version, METH_NOARGS | METH_STATIC, "version()\n--\n\nThe library version."},
    {nullptr, nullptr, 0, nullptr},
};

// The leading "Impact(spec_json)\n--\n\n" is the text signature; the interpreter strips it from __doc__.
constexpr const char kImpactDoc[] =
    "Impact(spec_json)\n--\n\n"
    "A market-impact backtest driven by JSON commands.\n\n"
    "`unsendable`: the handle caches the last report, so it is bound to the thread\n"
    "that created it.";

PyType_Slot impact_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(impact_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(impact_dealloc)},
    {Py_tp_methods, impact_methods},
    {Py_tp_doc, const_cast<char*>(kImpactDoc)},
    {0, nullptr},
};

PyType_Spec impact_spec = {
    "tarvel_impact._tarvel_impact.Impact",  // sets __module__ and __name__
    static_cast<int>(sizeof(PyImpact)),
    0,
    Py_TPFLAGS_DEFAULT,
    impact_slots,
};

int module_exec(PyObject* module) noexcept {
  PyObject* version = impact_version(nullptr, nullptr);
  if (version == nullptr) return -1;
  int status = PyModule_AddObjectRef(module, "__version__", version);
  Py_DECREF(version);
  if (status < 0) return -1;

  if (g_unsendable_error == nullptr) {
    g_unsendable_error = PyErr_NewExceptionWithDoc(
        "tarvel_impact._tarvel_impact.ForeignThreadError",
        "Raised when a handle is used on a thread other than the one that created it. It derives from\n"
        "BaseException, like SystemExit, because it reports a broken rule of the program rather than a\n"
        "failed command; `PanicException` is the same class under its former name.",
        PyExc_BaseException, nullptr);
    if (g_unsendable_error == nullptr) return -1;
  }
  if (g_impact_type == nullptr) {
    g_impact_type = PyType_FromSpec(&impact_spec);
    if (g_impact_type == nullptr) return -1;
  }
  if (PyModule_AddObjectRef(module, "ForeignThreadError", g_unsendable_error) < 0) return -1;
  if (PyModule_AddObjectRef(module, "PanicException", g_unsendable_error) < 0) return -1;  // the former name
  return PyModule_AddObjectRef(module, "Impact", g_impact_type);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tarvel_impact",
    "The native module (`tarvel_impact._tarvel_impact`).",
    0,  // no per-module state
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__tarvel_impact() { return PyModuleDef_Init(&module_def); }
