#pragma once
struct CAudio {};
