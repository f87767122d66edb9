// The object managers' resources: the Add Object, Remove Object and Object
// Occurences dialogs and their strings.
#pragma once

// Adds them unless a table already has them. Once or more per process.
void RwAddObjectManagerResources();
