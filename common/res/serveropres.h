// The operation dialog (template 224), the report window (template 225) and
// the texts they and their callers use.
#pragma once

// Adds templates 224 and 225 and those texts to the layer's tables.
void NxAddServerOperationResources();
