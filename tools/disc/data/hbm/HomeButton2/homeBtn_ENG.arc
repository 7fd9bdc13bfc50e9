Placeholder for homeBtn_ENG.arc: the HOME menu draws its own panels and does not read this file; it is here so that the menu finds every file it loads.
