// The hooks of the client and server roles, chosen by the connection's role
// each time a sub-machine is entered.
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/statem/statem_driver.h"
#include "ssl/statem/statem_srvr_local.h"

namespace {

// Field by field: a record of function addresses as one initializer would
// land in writable data on the platform (it is relocated at load time).
void fill_client_hooks(statem_role_hooks* h) {
  h->write_transition = tolv_statem_client_write_transition;
  h->pre_work = tolv_statem_client_pre_work;
  h->construct_message = tolv_statem_client_construct_message;
  h->post_work = tolv_statem_client_post_work;
  h->read_transition = tolv_statem_client_read_transition;
  h->process_message = tolv_statem_client_process_message;
  h->max_message_size = tolv_statem_client_max_message_size;
  h->post_process_message = tolv_statem_client_post_process_message;
}

void fill_server_hooks(statem_role_hooks* h) {
  h->write_transition = tolv_statem_server_write_transition;
  h->pre_work = tolv_statem_server_pre_work;
  h->construct_message = tolv_statem_server_construct_message;
  h->post_work = tolv_statem_server_post_work;
  h->read_transition = tolv_statem_server_read_transition;
  h->process_message = tolv_statem_server_process_message;
  h->max_message_size = tolv_statem_server_max_message_size;
  h->post_process_message = tolv_statem_server_post_process_message;
}

}  // namespace

void statem_role_hooks_of(SSL* s, statem_role_hooks* hooks) {
  if (s->server) {
    fill_server_hooks(hooks);
  } else {
    fill_client_hooks(hooks);
  }
}
