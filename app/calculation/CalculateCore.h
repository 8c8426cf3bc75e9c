#pragma once
// The calculation on plain values.
