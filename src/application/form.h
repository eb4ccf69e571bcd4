#pragma once

// The application form: the thirteen answers typed key by key into the form screen.

// Precondition: text mode 0x103 is set and the form screen is drawn. On return every answer is
// in the record and the record file has been written and closed.
void run_application_form();
