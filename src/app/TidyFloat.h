#pragma once
// A float as the shortest decimal that reads back as the same float (0.1f dumps as 0.1): the
// state dump and the platform bridge both write numbers this way.

double TidyFloat(float value);
