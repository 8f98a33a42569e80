// Requesters on a host without a screen: intuition's easy requester and
// the recording shared with requester.class.
#pragma once

#include "platform/intuition.h"

#include <string>

#include "platform/standin.h"

namespace standin {

// Records a requester, writes it to the error stream and answers it: the
// oldest scripted answer, else its first button.
int32 show_requester(StandinRequester requester);
// "A|B|C" -> its buttons.
std::vector<std::string> split_requester_buttons(const std::string& text);
// The oldest scripted typed text, or empty when none is queued.
std::string take_typed_text();

Screen* intuition_lock_pub_screen(IntuitionIFace* self, CONST_STRPTR name);
void intuition_unlock_pub_screen(IntuitionIFace* self, CONST_STRPTR name, Screen* screen);
Object* intuition_new_object(IntuitionIFace* self, IClass* cl, CONST_STRPTR class_id, const TagItem* tags);
void intuition_dispose_object(IntuitionIFace* self, Object* object);
uint32 intuition_do_method(IntuitionIFace* self, Object* object, uint32 method_id, APTR attrs,
                           Window* window, Screen* screen);

int32 intuition_easy_request_args(IntuitionIFace* self, Window* window, const EasyStruct* es,
                                  uint32* idcmp, const void* args);

}  // namespace standin
