// The texts of number, Relation and Rollup cells: only a Workspace Folder's values read as them, so
// they come with the Workspace repository's code (see property-cell-text-slot).
export { numberDisplayValue } from './number-display';
export { formatRelationTargetNames } from '../interface/relations/relation-targets';
export { rollupPresentationDisplayValue, rollupResultPresentation } from '../rollup/rollup-presentation';
