// The operation dialog (template 224) and the texts it and its callers use.
#pragma once

// Adds template 224 and those texts to the layer's tables.
void NxAddServerOperationResources();
