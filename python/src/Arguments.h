// The arguments of the module's functions, checked here rather than by
// pybind11's conversions: a conversion that fails makes pybind11 raise a
// TypeError that holds the repr of every argument, 176 MB and seconds of
// work for a 60 MB input. Every message here is one short line that names
// the function and the argument's type, never its value.
#ifndef QUORLE_PYTHON_ARGUMENTS_H
#define QUORLE_PYTHON_ARGUMENTS_H

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorle_python {

namespace py = pybind11;

std::string typeName(py::handle object);

// A bytes-like argument, held for as long as this lives. A buffer that is
// not contiguous (a strided memoryview) is copied into one that is.
class InputBytes {
  public:
    InputBytes(py::handle object, const char* function);
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    const uint8_t* data() const { return bytes; }
    size_t size() const { return length; }

  private:
    Py_buffer view{};
    std::vector<uint8_t> copy;  // the bytes of a buffer that is not contiguous
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

// A writable contiguous buffer argument.
class OutputBytes {
  public:
    OutputBytes(py::handle object, const char* function);
    ~OutputBytes() { PyBuffer_Release(&view); }
    OutputBytes(const OutputBytes&) = delete;
    OutputBytes& operator=(const OutputBytes&) = delete;

    uint8_t* data() const { return static_cast<uint8_t*>(view.buf); }
    size_t size() const { return static_cast<size_t>(view.len); }

  private:
    Py_buffer view{};
};

// A thread count: an int from 1 to 2**32 - 1 (ValueError outside, TypeError
// for what is not an int).
unsigned threadCount(py::handle object, const char* function);

// An output limit: a negative int for none (SIZE_MAX), else the int.
size_t outputLimit(py::handle object, const char* function, const char* name);

// Registers, after the overloads `name` already has in `scope`, one that
// takes whatever the others refused and raises a short TypeError that gives
// the expected `signature` and the types that were passed.
void refuseOtherArguments(py::module_& scope, const char* name, const char* signature);
template <class Class>
void refuseOtherArguments(Class& scope, const char* name, const char* signature);

[[noreturn]] void raiseWrongArguments(const char* signature, const py::args& args,
                                      const py::kwargs& kwargs);

template <class Class>
void refuseOtherArguments(Class& scope, const char* name, const char* signature) {
    scope.def(name, [signature](py::handle, const py::args& args, const py::kwargs& kwargs) {
        raiseWrongArguments(signature, args, kwargs);
    });
}

}  // namespace quorle_python

#endif  // QUORLE_PYTHON_ARGUMENTS_H
