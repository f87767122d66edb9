// The Add Interface dialog's template.
#pragma once

enum : unsigned {
  IDD_ADD_INTERFACE = 1485,
  IDC_ADD_INTERFACE_LIST = 354,
};

// Adds the template unless a table already has it. Once or more per process.
void RwAddInterfaceTargetResources();
