/*
 * Turns the Python arguments of a call into C++ values: buffers held for the call, a thread count,
 * an output limit. A refused argument becomes a Python exception, set first and then thrown as
 * py::error_already_set, so all of this needs the GIL. The integer checks share one conversion
 * that clamps huge ints, and each caller then applies its own range.
 */
#include "Arguments.h"

#include <climits>
#include <limits>

namespace quorle_python {

namespace {

// A message's argument list is cut here, so that a call with many
// arguments still gives a short line.
constexpr size_t LISTED_ARGUMENTS = 4;

[[noreturn]] void raiseType(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw py::error_already_set();
}

[[noreturn]] void raiseValue(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    throw py::error_already_set();
}

// The int `object` holds, as a C long long; an int too large for one is
// LLONG_MAX or LLONG_MIN, which every caller refuses or takes as it would.
long long integer(py::handle object, const char* function, const char* name) {
    // A bool passes, being a subclass of int. With the type settled here, the conversion below can
    // only fail by overflow, so a result of -1 with no overflow is a real -1.
    if (!PyLong_Check(object.ptr())) {
        raiseType(std::string(function) + ": " + name + " must be an int, not '" +
                  typeName(object) + "'");
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(object.ptr(), &overflow);
    if (overflow != 0) {
        return overflow > 0 ? LLONG_MAX : LLONG_MIN;
    }
    return value;
}

}  // namespace

std::string typeName(py::handle object) {
    return Py_TYPE(object.ptr())->tp_name;
}

InputBytes::InputBytes(py::handle object, const char* function) {
    // PyBUF_FULL_RO accepts read-only and strided buffers alike, so layout is sorted out below
    // instead of being refused.
    if (PyObject_GetBuffer(object.ptr(), &view, PyBUF_FULL_RO) != 0) {
        // The exporter's own exception is dropped, so that the short TypeError replaces it.
        PyErr_Clear();
        std::string message =
            std::string(function) + " needs a bytes-like object, not '" + typeName(object) + "'";
        if (PyUnicode_Check(object.ptr())) {
            message += " (encode the text to bytes first)";
        }
        raiseType(message);
    }
    length = static_cast<size_t>(view.len);
    if (PyBuffer_IsContiguous(&view, 'C')) {
        bytes = static_cast<const uint8_t*>(view.buf);
        return;
    }
    // The destructor does not run when a constructor throws, so the view has to be released by
    // hand here.
    try {
        copy.resize(length);
    } catch (...) {
        PyBuffer_Release(&view);
        throw;
    }
    const int copied = PyBuffer_ToContiguous(copy.data(), &view, view.len, 'C');
    PyBuffer_Release(&view);
    // A null view.obj tells the destructor that nothing is held any more.
    view = Py_buffer{};
    if (copied != 0) {
        throw py::error_already_set();
    }
    bytes = copy.data();
}

InputBytes::~InputBytes() {
    if (view.obj != nullptr) {
        PyBuffer_Release(&view);
    }
}

OutputBytes::OutputBytes(py::handle object, const char* function) {
    // Strides are not requested, so an exporter has to refuse a buffer that is not contiguous.
    if (PyObject_GetBuffer(object.ptr(), &view, PyBUF_WRITABLE) != 0) {
        PyErr_Clear();
        raiseType(std::string(function) + " needs a writable contiguous bytes-like object, not '" +
                  typeName(object) + "'");
    }
}

unsigned threadCount(py::handle object, const char* function) {
    const long long threads = integer(object, function, "threads");
    // Checked before narrowing: 2**32 would otherwise become 0 threads.
    if (threads < 1 || threads > static_cast<long long>(std::numeric_limits<unsigned>::max())) {
        raiseValue(std::string(function) + ": threads must be from 1 to " +
                   std::to_string(std::numeric_limits<unsigned>::max()));
    }
    return static_cast<unsigned>(threads);
}

size_t outputLimit(py::handle object, const char* function, const char* name) {
    const long long limit = integer(object, function, name);
    if (limit < 0) {
        return SIZE_MAX;
    }
    // Matters where size_t has 32 bits: a limit of 2**32 + 1 becomes SIZE_MAX instead of wrapping
    // to 1.
    return static_cast<unsigned long long>(limit) > SIZE_MAX ? SIZE_MAX
                                                             : static_cast<size_t>(limit);
}

// The count runs on from positional to keyword arguments. Six positional ints give "int, int, int,
// int, ...".
void raiseWrongArguments(const char* signature, const py::args& args, const py::kwargs& kwargs) {
    std::string given;
    size_t listed = 0;
    for (py::handle argument : args) {
        given += (listed == 0 ? "" : ", ") +
                 (listed < LISTED_ARGUMENTS ? typeName(argument) : std::string("..."));
        if (++listed > LISTED_ARGUMENTS) {
            break;
        }
    }
    for (auto item : kwargs) {
        const std::string key = py::str(item.first);
        given += (listed == 0 ? "" : ", ") + (listed < LISTED_ARGUMENTS
                                                  ? key.substr(0, 40) + "=" + typeName(item.second)
                                                  : std::string("..."));
        if (++listed > LISTED_ARGUMENTS) {
            break;
        }
    }
    raiseType(std::string(signature) + ": wrong arguments (" + given + ")");
}

void refuseOtherArguments(py::module_& scope, const char* name, const char* signature) {
    // The lambda keeps only the pointer, so the signature text must outlive the registered
    // function, as a string literal does.
    scope.def(name, [signature](const py::args& args, const py::kwargs& kwargs) {
        raiseWrongArguments(signature, args, kwargs);
    });
}

}  // namespace quorle_python
