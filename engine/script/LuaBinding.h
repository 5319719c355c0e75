#pragma once
// Native functions and methods made callable from scripts. Each bound function is a C closure
// whose one upvalue is a userdata holding a wrapper object; the wrapper fetches its parameters
// (by position, or from one table of named arguments), converts them, calls the native callable
// and pushes its result. A bound function never raises a script error: a missing or wrong
// argument converts to its type's default, and a missing object makes the call do nothing.
//
// Bindings themselves belong in .cpp files (one exportToLua per class); this header only holds
// the templates that glue a C++ signature to the conversions in LuaBinding.cpp.

#include "engine/app/utf8string.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

struct lua_State;

namespace NX2 {

// Stack access for the templates below; slot 0 means "no value".
namespace luabind {
double number(lua_State* L, int slot);
int toInt(double value);
bool truth(lua_State* L, int slot);
utf8string text(lua_State* L, int slot);
// Only while a bound function runs: its upvalues hold the key it reads.
LuaObject* object(lua_State* L, int slot);
Point_t<float> point(lua_State* L, int slot);
// A point from a table: x from "x", else element 1; y from "y", else element 2; a coordinate found
// nowhere stays 0.
Point_t<float> point(const LuaVar& table);
LuaVar value(LuaState* state, int slot);
// A colour description (table, packed number or name) read over white, its word packed.
Color color(LuaState* state, int slot);
void pushNil(lua_State* L);
void pushNumber(lua_State* L, double value);
void pushBool(lua_State* L, bool value);
void pushText(lua_State* L, const utf8string& value);
void pushCString(lua_State* L, const char* value);
void pushObject(lua_State* L, const LuaObject* object);
void pushValue(lua_State* L, const LuaVar& value);
void pushSlot(lua_State* L, const LuaTableRef& slot);
// Raises a script error for a bound method called on something that is not its object; does not
// return (the error unwinds the native frames).
[[noreturn]] void raiseMissingObject(lua_State* L);
// Makes the userdata that will hold a wrapper of the given size (left on the stack).
void* newWrapperMemory(lua_State* L, size_t size);
// Gives the constructed wrapper its collector and replaces the userdata by the bound closure.
void finishWrapper(lua_State* L);
// Pops the value on top into table[name].
void storeTop(LuaVar& table, const char* name);
} // namespace luabind

class LuaWrapperBase : public Interface {
public:
    struct Parameter {
        utf8string name; // alternatives separated by "|"; may be empty
        LuaVar defaultValue;
    };

    explicit LuaWrapperBase(LuaState* state) : m_state(state) {}
    ~LuaWrapperBase() override = default;

    // Takes the arguments on the Lua stack, pushes the results and returns their count.
    virtual int invoke(lua_State* L) = 0;
    virtual bool isValid() const = 0;

    // Declares the next parameter (the object first, with an empty name, then named ones).
    LuaWrapperBase& setParameter(const utf8string& name, const LuaVar& defaultValue = LuaVar());
    // A call whose object is missing or of another class becomes a script error instead of doing
    // nothing.
    LuaWrapperBase& requireObject()
    {
        m_requireObject = true;
        return *this;
    }
    bool requiresObject() const { return m_requireObject; }
    const std::vector<Parameter>& getParameters() const { return m_parameters; }
    LuaState* getState() const { return m_state; }

    // Does nothing: scripts get no error from a wrong call.
    static void reportParameterError(int index, const utf8string& text);
    // Bound where scripts must not call a native operation (guarded setters).
    static void reportInvalidCall();

protected:
    // Fills slots[0..count) with the stack indexes of the parameter values (0 = no value),
    // pushing the values it had to look up.
    void fetchParameters(lua_State* L, int count, int* slots);

private:
    bool fetchParameter(lua_State* L, int table, int* slot, int index, bool positional);
    void pushDefault(lua_State* L, int* slot, int index);
    int argumentsAsTable(lua_State* L, int first, int last);

    LuaState* m_state;
    std::vector<Parameter> m_parameters;
    bool m_requireObject = false;
};

// ---- parameter and result conversions -------------------------------------------------------

template <typename T, typename = void>
struct LuaArg; // no conversion for this parameter type

template <typename T>
struct LuaArg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T get(LuaState*, lua_State* L, int slot) { return static_cast<T>(luabind::toInt(luabind::number(L, slot))); }
};
template <typename T>
struct LuaArg<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T get(LuaState*, lua_State* L, int slot) { return static_cast<T>(luabind::toInt(luabind::number(L, slot))); }
};
template <typename T>
struct LuaArg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T get(LuaState*, lua_State* L, int slot) { return static_cast<T>(luabind::number(L, slot)); }
};
template <>
struct LuaArg<bool> {
    static bool get(LuaState*, lua_State* L, int slot) { return luabind::truth(L, slot); }
};
template <>
struct LuaArg<utf8string> {
    static utf8string get(LuaState*, lua_State* L, int slot) { return luabind::text(L, slot); }
};
template <>
struct LuaArg<LuaVar> {
    static LuaVar get(LuaState* state, lua_State*, int slot) { return luabind::value(state, slot); }
};
template <>
struct LuaArg<Color> {
    static Color get(LuaState* state, lua_State*, int slot) { return luabind::color(state, slot); }
};
template <>
struct LuaArg<Point_t<float>> {
    static Point_t<float> get(LuaState*, lua_State* L, int slot) { return luabind::point(L, slot); }
};
namespace luabind {
// dynamic_cast<T*>(object), its answer kept for the last class it was asked for. The answer depends
// only on what the object's vtable pointer names (its dynamic class and where this part sits in
// it), which is what the cast itself reads; the pointer is read as the C++ ABI lays it out, first
// in every polymorphic object.
template <typename T>
T* castObject(LuaObject* object)
{
    struct Last {
        const void* vtable = nullptr;
        std::ptrdiff_t offset = 0;
        bool isNull = true;
    };
    static thread_local Last last;
    const void* vtable = nullptr;
    std::memcpy(&vtable, static_cast<const void*>(object), sizeof vtable);
    if (vtable != last.vtable) {
        T* cast = dynamic_cast<T*>(object);
        last.vtable = vtable;
        last.isNull = cast == nullptr;
        last.offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object) : 0;
        return cast;
    }
    return last.isNull ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(object) + last.offset);
}
} // namespace luabind

// A native object: only the engine's own link passes, and only to an object of the right class.
template <typename T>
struct LuaArg<T*, std::enable_if_t<std::is_class_v<T>>> {
    static T* get(LuaState*, lua_State* L, int slot)
    {
        LuaObject* object = luabind::object(L, slot);
        if constexpr (std::is_base_of_v<T, LuaObject>)
            return object;
        else
            return object ? luabind::castObject<T>(object) : nullptr;
    }
};

template <typename T, typename = void>
struct LuaResult; // no conversion for this result type

template <typename T>
struct LuaResult<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void push(lua_State* L, T value) { luabind::pushNumber(L, static_cast<double>(value)); }
};
template <typename T>
struct LuaResult<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void push(lua_State* L, T value) { luabind::pushNumber(L, static_cast<double>(value)); }
};
template <>
struct LuaResult<bool> {
    static void push(lua_State* L, bool value) { luabind::pushBool(L, value); }
};
template <>
struct LuaResult<utf8string> {
    static void push(lua_State* L, const utf8string& value) { luabind::pushText(L, value); }
};
template <>
struct LuaResult<const char*> {
    static void push(lua_State* L, const char* value) { luabind::pushCString(L, value); }
};
template <>
struct LuaResult<LuaVar> {
    static void push(lua_State* L, const LuaVar& value) { luabind::pushValue(L, value); }
};
template <>
struct LuaResult<LuaTableRef> {
    static void push(lua_State* L, const LuaTableRef& slot) { luabind::pushSlot(L, slot); }
};
template <typename T>
struct LuaResult<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void push(lua_State* L, T* object)
    {
        luabind::pushObject(L, object ? dynamic_cast<const LuaObject*>(object) : nullptr);
    }
};
// Owning pointers (std::shared_ptr, SmartPtr) push the object's table like a plain pointer.
template <typename T>
struct LuaResult<T, std::enable_if_t<std::is_class_v<T> && std::is_pointer_v<decltype(std::declval<const T&>().get())>>> {
    static void push(lua_State* L, const T& owner) { LuaResult<decltype(owner.get())>::push(L, owner.get()); }
};

// ---- wrappers --------------------------------------------------------------------------------

template <typename R, typename... Args>
class LuaWrapper final : public LuaWrapperBase {
public:
    using Function = std::function<R(Args...)>;

    LuaWrapper(LuaState* state, Function function)
        : LuaWrapperBase(state)
        , m_function(std::move(function))
    {
    }

    bool isValid() const override { return static_cast<bool>(m_function); }

    int invoke(lua_State* L) override
    {
        constexpr int count = static_cast<int>(sizeof...(Args));
        int slots[count > 0 ? count : 1] = {};
        if constexpr (count > 0)
            fetchParameters(L, count, slots);
        return call(L, slots, std::index_sequence_for<Args...>{});
    }

private:
    template <size_t... I>
    int call(lua_State* L, const int* slots, std::index_sequence<I...>)
    {
        std::tuple<std::decay_t<Args>...> values{LuaArg<std::decay_t<Args>>::get(getState(), L, slots[I])...};
        if constexpr (sizeof...(Args) > 0) {
            using First = std::tuple_element_t<0, std::tuple<std::decay_t<Args>...>>;
            if constexpr (std::is_pointer_v<First>) {
                if (!std::get<0>(values)) {
                    if (requiresObject())
                        luabind::raiseMissingObject(L);
                    reportParameterError(-100, utf8string());
                    return pushDefault(L);
                }
            }
        }
        (void)values;
        (void)slots;
        if constexpr (std::is_void_v<R>) {
            m_function(std::get<I>(values)...);
            return 0;
        } else {
            LuaResult<std::decay_t<R>>::push(L, m_function(std::get<I>(values)...));
            return 1;
        }
    }

    static int pushDefault(lua_State* L)
    {
        if constexpr (std::is_void_v<R>) {
            (void)L;
            return 0;
        } else {
            LuaResult<std::decay_t<R>>::push(L, std::decay_t<R>{});
            return 1;
        }
    }

    Function m_function;
};

// ---- binders ---------------------------------------------------------------------------------

namespace luabind {

template <typename M>
struct LambdaSignature;
template <typename F>
struct Signature : LambdaSignature<decltype(&F::operator())> {};
template <typename R, typename... Args>
struct Signature<R (*)(Args...)> {
    using Wrapper = LuaWrapper<R, Args...>;
    template <typename F>
    static typename Wrapper::Function make(F f) { return typename Wrapper::Function(f); }
};
template <typename R, typename... Args>
struct Signature<std::function<R(Args...)>> {
    using Wrapper = LuaWrapper<R, Args...>;
    static typename Wrapper::Function make(std::function<R(Args...)> f) { return f; }
};
template <typename R, typename C, typename... Args>
struct Signature<R (C::*)(Args...)> {
    using Wrapper = LuaWrapper<R, C*, Args...>;
    static typename Wrapper::Function make(R (C::*method)(Args...))
    {
        return [method](C* object, Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
    }
};
template <typename R, typename C, typename... Args>
struct Signature<R (C::*)(Args...) const> {
    using Wrapper = LuaWrapper<R, C*, Args...>;
    static typename Wrapper::Function make(R (C::*method)(Args...) const)
    {
        return [method](C* object, Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
    }
};
// Lambdas: the call operator's signature without the closure object.
template <typename R, typename L, typename... Args>
struct LambdaSignature<R (L::*)(Args...) const> : Signature<R (*)(Args...)> {};
template <typename R, typename L, typename... Args>
struct LambdaSignature<R (L::*)(Args...)> : Signature<R (*)(Args...)> {};

} // namespace luabind

// Leaves the bound function on the Lua stack (nil for an empty callable) and returns its wrapper
// so parameters can be declared. Callables: member function pointers (the object comes first),
// plain functions, std::function and lambdas.
template <typename F>
LuaWrapperBase* pushLuaFunction(LuaState* state, F callable)
{
    using Sig = luabind::Signature<std::decay_t<F>>;
    using Wrapper = typename Sig::Wrapper;
    lua_State* L = state->getLuaState();
    typename Wrapper::Function function = Sig::make(std::move(callable));
    if (!function) {
        luabind::pushNil(L);
        return nullptr;
    }
    static_assert(alignof(Wrapper) <= alignof(double), "Lua aligns userdata for doubles and pointers");
    void* memory = luabind::newWrapperMemory(L, sizeof(Wrapper));
    Wrapper* wrapper = new (memory) Wrapper(state, std::move(function));
    luabind::finishWrapper(L);
    return wrapper;
}

// The same as a value.
template <typename F>
LuaVar makeLuaFunction(LuaState* state, F callable)
{
    LuaVar result;
    result.reset(state);
    pushLuaFunction(state, std::move(callable));
    result.takeFromStack(-1);
    return result;
}

// Stores bindings into a class table (or any table, such as nxf).
class LuaBinder {
public:
    explicit LuaBinder(const LuaVar& table) : m_table(table) {}

    LuaVar& getTable() { return m_table; }

    // A method under its Lua name.
    template <typename F>
    LuaWrapperBase* method(const char* name, F callable)
    {
        LuaWrapperBase* wrapper = pushLuaFunction(m_table.getState(), std::move(callable));
        luabind::storeTop(m_table, name);
        return wrapper;
    }
    // A setter under its own name, also serving each property name through "__setters".
    template <typename F>
    LuaWrapperBase* setter(const char* name, F callable, std::initializer_list<const char*> properties)
    {
        LuaWrapperBase* wrapper = method(name, std::move(callable));
        copyInto("__setters", name, properties);
        return wrapper;
    }
    // A getter under its own name, also serving each property name through "__getters".
    template <typename F>
    LuaWrapperBase* getter(const char* name, F callable, std::initializer_list<const char*> properties)
    {
        LuaWrapperBase* wrapper = method(name, std::move(callable));
        copyInto("__getters", name, properties);
        return wrapper;
    }
    // Accessors stored straight under the property name, without a method of their own.
    template <typename F>
    LuaWrapperBase* propertySetter(const char* property, F callable)
    {
        LuaVar setters = m_table.getSetters();
        LuaWrapperBase* wrapper = pushLuaFunction(m_table.getState(), std::move(callable));
        luabind::storeTop(setters, property);
        return wrapper;
    }
    template <typename F>
    LuaWrapperBase* propertyGetter(const char* property, F callable)
    {
        LuaVar getters = m_table.getGetters();
        LuaWrapperBase* wrapper = pushLuaFunction(m_table.getState(), std::move(callable));
        luabind::storeTop(getters, property);
        return wrapper;
    }
    // Properties scripts may read but not assign: an assignment does nothing.
    void guard(std::initializer_list<const char*> properties);

private:
    void copyInto(const char* accessors, const char* name, std::initializer_list<const char*> properties);

    LuaVar m_table;
};

// ---- class exposure --------------------------------------------------------------------------

// Whether the class library knows the class (getClass answers a true value).
bool luaClassExists(LuaState* state, const utf8string& className);
// Declares a native class with its base (empty for none) and returns the class table for its bindings.
LuaVar createCppClass(LuaState* state, const utf8string& className, const utf8string& baseName);

using LuaClassRegistration = void (*)(LuaState*);
using LuaClassExport = void (*)(LuaVar& classTable);
// The body of every class's registerClass: the base first when Lua does not know it yet, then the
// class itself, then its bindings.
void registerLuaClass(LuaState* state, const char* className, const char* baseName, LuaClassRegistration registerBase,
    LuaClassExport exportToLua);

} // namespace NX2
