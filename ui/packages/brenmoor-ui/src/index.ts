// The interface kit. Features import from 'brenmoor-ui'.
export {};
