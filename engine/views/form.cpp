/*
 * Groups fields under a form: FormState publishes itself below through a FormScope, attachTo finds
 * that state and adds the field, and notifyForm runs the form's onChanged. Field and form hold
 * plain pointers to each other, so add and remove change both sides together.
 */
#include "engine/views/form.h"

#include <algorithm>

namespace engine {

namespace {

class FormScope final : public InheritedView {
public:
    FormScope(FormState* form, ViewPtr child) : InheritedView(std::move(child)), form(form) {}
    FormState* form;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const FormScope&>(old).form != form;
    }
};

}  // namespace

FormFieldHandle::~FormFieldHandle() {
    detach();
}

void FormFieldHandle::attachTo(BuildContext& context) {
    FormState* form = Form::maybeOf(context);
    if (form == form_) {
        return;
    }
    // Leaves the old form even when no new one was found; form_ is then null.
    detach();
    if (form) {
        form->add(this);
    }
}

void FormFieldHandle::detach() {
    if (form_) {
        form_->remove(this);
    }
}

void FormFieldHandle::notifyForm() {
    if (form_) {
        form_->fieldDidChange();
    }
}

std::shared_ptr<StateBase> Form::createState() const {
    return std::make_shared<FormState>();
}

FormState* Form::maybeOf(BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<FormScope>();
    return scope ? scope->form : nullptr;
}

FormState::~FormState() {
    // Fields can outlive the form: with the pointer cleared, their later detach and notifyForm do
    // nothing.
    for (FormFieldHandle* f : fields_) {
        f->form_ = nullptr;
    }
}

ViewPtr FormState::build(BuildContext&) {
    return make<FormScope>(this, view().child);
}

void FormState::fieldDidChange() {
    if (view().onChanged) {
        view().onChanged();
    }
}

void FormState::add(FormFieldHandle* field) {
    fields_.push_back(field);
    field->form_ = this;
}

void FormState::remove(FormFieldHandle* field) {
    std::erase(fields_, field);
    field->form_ = nullptr;
}

}  // namespace engine
