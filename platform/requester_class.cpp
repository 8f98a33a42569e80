// requester.class and intuition's objects and public screens on a host
// without a screen: a requester object keeps its attributes, and opening
// it records and answers it like an easy requester. A string requester's
// typed text comes from the scripted texts and is cut to its REQS_MaxChars.
#include "platform/requester_class.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/intuition.h"
#include "platform/requesters.h"
#include "platform/system_interfaces.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

struct IClass {
  const char* name;
};

struct Screen {
  const char* name;
};

struct Object {
  uint32 type = REQTYPE_INFO;
  std::string title;
  std::string body;
  std::string buttons;
  uint32 image = 0;
  char* buffer = nullptr;
  uint32 max_chars = 0;
  bool invisible = false;
};

namespace standin {
namespace {

IClass requester_class{"requester.class"};
Screen default_public_screen{"Workbench"};
std::atomic<int> screen_locks{0};
std::atomic<int> live_objects{0};

IClass* requester_get_class(RequesterIFace*) { return &requester_class; }

RequesterIFace requester_main{
    .Data = main_interface_data(&requester_class_library.library),
    .Obtain = interface_obtain<RequesterIFace>,
    .Release = interface_release<RequesterIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .REQUESTER_GetClass = requester_get_class,
};

const char* text_of(uintptr_t data) {
  const char* text = reinterpret_cast<const char*>(data);
  return text != nullptr ? text : "";
}

uint32 open_requester(Object* object) {
  StandinRequester requester;
  requester.from_class = true;
  requester.title = object->title;
  requester.body = object->body;
  requester.buttons = split_requester_buttons(object->buttons);
  requester.image = object->image;
  requester.string_input = object->type == REQTYPE_STRING;
  requester.typing_hidden = object->invisible;
  requester.max_chars = object->max_chars;
  if (requester.string_input && object->buffer != nullptr) {
    std::string typed = take_typed_text();
    std::size_t length = typed.size() < object->max_chars ? typed.size() : object->max_chars;
    std::memcpy(object->buffer, typed.data(), length);
    object->buffer[length] = '\0';
  }
  return static_cast<uint32>(show_requester(std::move(requester)));
}

}  // namespace

SystemLibrary requester_class_library{system_library_header("requester.class", system_library_version, 0),
                                      &requester_main.Data};

Screen* intuition_lock_pub_screen(IntuitionIFace*, CONST_STRPTR name) {
  if (name != nullptr) return nullptr;
  ++screen_locks;
  return &default_public_screen;
}

void intuition_unlock_pub_screen(IntuitionIFace*, CONST_STRPTR, Screen* screen) {
  if (screen == &default_public_screen) --screen_locks;
}

Object* intuition_new_object(IntuitionIFace*, IClass* cl, CONST_STRPTR, const TagItem* tags) {
  if (cl != &requester_class) return nullptr;
  auto* object = new Object;
  for (const TagItem* tag = next_tag_item(&tags); tag != nullptr; tag = next_tag_item(&tags)) {
    switch (tag->ti_Tag) {
      case REQ_Type: object->type = static_cast<uint32>(tag->ti_Data); break;
      case REQ_TitleText: object->title = text_of(tag->ti_Data); break;
      case REQ_BodyText: object->body = text_of(tag->ti_Data); break;
      case REQ_GadgetText: object->buttons = text_of(tag->ti_Data); break;
      case REQ_Image: object->image = static_cast<uint32>(tag->ti_Data); break;
      case REQS_Buffer: object->buffer = reinterpret_cast<char*>(tag->ti_Data); break;
      case REQS_MaxChars: object->max_chars = static_cast<uint32>(tag->ti_Data); break;
      case REQS_Invisible: object->invisible = tag->ti_Data != 0; break;
      default: break;
    }
  }
  ++live_objects;
  return object;
}

void intuition_dispose_object(IntuitionIFace*, Object* object) {
  if (object == nullptr) return;
  --live_objects;
  delete object;
}

uint32 intuition_do_method(IntuitionIFace*, Object* object, uint32 method_id, APTR, Window*, Screen*) {
  if (object == nullptr || method_id != RM_OPENREQ) return 0;
  return open_requester(object);
}

}  // namespace standin

int standin_public_screen_locks() { return standin::screen_locks; }
int standin_requester_objects() { return standin::live_objects; }
