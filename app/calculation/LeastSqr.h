#pragma once
// LeastSqr: linear least-squares fits of six kinds.
