#pragma once
// A global window or data module that is made the first time something uses
// it, once: `Form->Show()` makes it then, `Form.Created()` asks without
// making it. The program's start-up gives each one its factory (so windows
// get their parent); until then, or after Reset, using it makes nothing.
#include <functional>

template <class T>
class TFirstUse {
public:
    using Factory = std::function<T *()>;

    T *get()
    {
        if (!m_object && m_factory && !m_making) {
            m_making = true;
            m_object = m_factory();
            m_making = false;
        }
        return m_object;
    }
    T *operator->() { return get(); }
    operator T *() { return get(); }
    T &operator*() { return *get(); }

    // The instance when it was made, else nullptr; never makes it.
    T *Created() const { return m_object; }
    void SetFactory(Factory factory) { m_factory = std::move(factory); }
    // Forgets the instance (its owner destroyed it) and the factory.
    void Reset()
    {
        m_object = nullptr;
        m_factory = nullptr;
    }

private:
    T *m_object = nullptr;
    Factory m_factory;
    bool m_making = false;
};
