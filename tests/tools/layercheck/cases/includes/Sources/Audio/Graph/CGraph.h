#pragma once
struct CGraph {};
