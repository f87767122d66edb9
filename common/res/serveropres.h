// The operation dialog (template 224), the report window (template 225), the
// transfer progress window (template 320) and
// the texts they and their callers use.
#pragma once

// Adds templates 224, 225 and 320 and those texts to the layer's tables.
void NxAddServerOperationResources();
