// intuition.library and its interface.
#include "platform/intuition.h"

#include "platform/requesters.h"

#include "platform/system_interfaces.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

// The table and the library record below refer to each other, so neither can be dropped alone.
// Expunge and Clone stay null, so a caller has to test them before calling.
IntuitionIFace intuition_main{
    .Data = main_interface_data(&intuition_library.library),
    .Obtain = interface_obtain<IntuitionIFace>,
    .Release = interface_release<IntuitionIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .EasyRequestArgs = intuition_easy_request_args,
    .LockPubScreen = intuition_lock_pub_screen,
    .UnlockPubScreen = intuition_unlock_pub_screen,
    .NewObject = intuition_new_object,
    .DisposeObject = intuition_dispose_object,
    .IDoMethod = intuition_do_method,
};

}  // namespace

// GetInterface casts this pointer back to an Interface, which works because Data is the table's
// first member.
SystemLibrary intuition_library{system_library_header("intuition.library", system_library_version, 0),
                                &intuition_main.Data};

}  // namespace standin
