// The interface kit. Features import from 'brenmoor-ui'.
export {};

// Themes, components, overlays and drag and drop
export * from './theme';
export * from './components';
export * from './overlay';
export * from './dnd';

// Utilities, icons, pickers, editor, data and menus
export * from './utils';
export * from './icons';
export * from './data';
export * from './menu';
export * from './pickers';
export * from './editor';
