// A group of form fields: each field registers with the nearest Form above it and tells it
// when its value changed.
#pragma once

#include <functional>
#include <vector>

#include "engine/views/framework.h"

namespace engine {

class FormState;

// What a field registers; the form only tells them apart and counts on them to unregister.
class FormFieldHandle {
public:
    virtual ~FormFieldHandle();
    // The form this field is registered with, if any.
    FormState* form() const { return form_; }

protected:
    // Registers with the nearest form above `context` (with a dependency, so a moved field
    // follows its new form), leaving any other first.
    void attachTo(BuildContext& context);
    void detach();
    // Tells the form, when there is one, that a value changed.
    void notifyForm();

private:
    friend class FormState;
    FormState* form_ = nullptr;
};

// A field's value held for a form.
template <class T>
class FormFieldValue : public FormFieldHandle {
public:
    explicit FormFieldValue(T initial = {}) : value_(std::move(initial)) {}
    const T& value() const { return value_; }
    // Records a user's change and tells the form.
    void didChange(T v) {
        value_ = std::move(v);
        notifyForm();
    }
    // Replaces the value without telling the form.
    void setValue(T v) { value_ = std::move(v); }
    using FormFieldHandle::attachTo;
    using FormFieldHandle::detach;

private:
    T value_;
};

class Form final : public StatefulView {
public:
    Form(ViewPtr child, std::function<void()> onChanged = {}, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), onChanged(std::move(onChanged)) {}
    ViewPtr child;
    // After any field's change.
    std::function<void()> onChanged;
    std::shared_ptr<StateBase> createState() const override;
    // The nearest form's state, or none (registering a dependency).
    static FormState* maybeOf(BuildContext& context);
};

class FormState final : public State<Form> {
public:
    ~FormState() override;
    ViewPtr build(BuildContext& context) override;
    const std::vector<FormFieldHandle*>& fields() const { return fields_; }
    // Any field's change: the form's own callback.
    void fieldDidChange();

private:
    friend class FormFieldHandle;
    void add(FormFieldHandle* field);
    void remove(FormFieldHandle* field);
    std::vector<FormFieldHandle*> fields_;
};

}  // namespace engine
