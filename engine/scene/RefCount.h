#pragma once
// Intrusive reference counts for scene-graph objects: the count lives in the object, weak references
// share a small block that outlives the object, and the last release destroys the object through its
// virtual destructor (nodes have several bases, so this must reach the most-derived class).

#include <cstdint>
#include <new>
#include <utility>

namespace NX2 {

// Shared between an object and its weak references; the object's own hold counts as one.
struct WeakBlock {
    int32_t count = 1;
    bool dead = false;
};

// Counts the block down and frees it at zero. Out of line: inlined into shared holders, the compiler
// cannot see that the count keeps the block alive and warns of a use after free.
void releaseWeakBlock(WeakBlock* block);

class RefCountable;
// Deletes an object whose last reference went. Out of line for the same reason: inlined through a
// base subobject, g++ warns that the (virtual) delete frees a pointer at a non-zero offset.
void deleteUnreferenced(RefCountable* object);

class RefCountable {
public:
    virtual ~RefCountable() = default;
    virtual bool isUnreferenced() const = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual WeakBlock* getWeakBlock() = 0;
};

class iRefCountImpl : public RefCountable {
public:
    iRefCountImpl() = default;
    // A copy is a new object: it starts unreferenced and unobserved.
    iRefCountImpl(const iRefCountImpl&) : RefCountable() {}
    iRefCountImpl& operator=(const iRefCountImpl&) { return *this; }
    ~iRefCountImpl() override
    {
        if (m_weakBlock) {
            m_weakBlock->dead = true;
            releaseWeakBlock(m_weakBlock);
        }
    }

    bool isUnreferenced() const override { return m_refCount == 0; }
    void addRef() override { ++m_refCount; }
    void release() override
    {
        if (m_refCount-- == 1)
            deleteUnreferenced(this);
    }
    WeakBlock* getWeakBlock() override
    {
        if (!m_weakBlock)
            m_weakBlock = new (std::nothrow) WeakBlock();
        return m_weakBlock;
    }

    int32_t getRefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
    WeakBlock* m_weakBlock = nullptr;
};

template <typename T>
class SmartPtr {
public:
    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_object) {}
    SmartPtr(SmartPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U>
    SmartPtr(const SmartPtr<U>& other) : SmartPtr(static_cast<T*>(other.get()))
    {
    }
    ~SmartPtr() { reset(); }

    SmartPtr& operator=(const SmartPtr& other) { return *this = other.m_object; }
    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }
    // The new object is counted before the old one goes, so assigning an object that only the old one
    // keeps alive is safe.
    SmartPtr& operator=(T* object)
    {
        if (object == m_object)
            return *this;
        if (object)
            object->addRef();
        T* old = std::exchange(m_object, object);
        if (old)
            old->release();
        return *this;
    }

    void reset()
    {
        if (T* old = std::exchange(m_object, nullptr))
            old->release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    template <typename U>
    static SmartPtr dynamicCast(U* object)
    {
        return SmartPtr(dynamic_cast<T*>(object));
    }
    template <typename U>
    static SmartPtr dynamicCast(const SmartPtr<U>& other)
    {
        return SmartPtr(dynamic_cast<T*>(other.get()));
    }

    friend bool operator==(const SmartPtr& a, const SmartPtr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const SmartPtr& a, const T* b) { return a.m_object == b; }

private:
    T* m_object = nullptr;
};

template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) { reset(object); }
    WeakRef(const SmartPtr<T>& object) { reset(object.get()); }
    WeakRef(const WeakRef& other) : m_object(other.m_object), m_block(other.m_block)
    {
        if (m_block)
            ++m_block->count;
    }
    WeakRef& operator=(const WeakRef& other)
    {
        if (this != &other) {
            if (other.m_block)
                ++other.m_block->count;
            releaseWeakBlock(m_block);
            m_object = other.m_object;
            m_block = other.m_block;
        }
        return *this;
    }
    ~WeakRef() { releaseWeakBlock(m_block); }

    void reset(T* object)
    {
        if (!object) {
            release();
            return;
        }
        WeakBlock* block = object->getWeakBlock();
        if (block != m_block) {
            if (block)
                ++block->count;
            releaseWeakBlock(m_block);
            m_block = block;
        }
        m_object = object;
    }

    void release()
    {
        releaseWeakBlock(m_block);
        m_block = nullptr;
        m_object = nullptr;
    }

    // Null once the object is gone, and also while nothing counts it yet (it may be on its way to
    // destruction or never owned).
    SmartPtr<T> lock() const
    {
        if (m_object && m_block && !m_block->dead && !m_object->isUnreferenced())
            return SmartPtr<T>(m_object);
        return SmartPtr<T>();
    }

    // The object while it lives, as lock answers, without counting it: only for callers that keep
    // nothing past a call that might release it.
    T* peek() const { return m_object && m_block && !m_block->dead && !m_object->isUnreferenced() ? m_object : nullptr; }

    // The object as last set, whether or not it still lives; for identity comparisons only.
    T* getUnsafe() const { return m_object; }
    // The object it was set to has been destroyed (an empty reference has seen no death).
    bool isDead() const { return m_block && m_block->dead; }

private:
    T* m_object = nullptr;
    WeakBlock* m_block = nullptr;
};

} // namespace NX2
