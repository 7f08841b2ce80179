// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { buildComposedFieldMenuItems, fieldMenuActions, joinMenuSections, type FieldMenuTarget } from './field-menu';
import { collectPropertyDeletionDependents, openDeletePropertyFlow, propertyInUseMessage } from './delete-property-flow';

const prop = (type: string, extra: Partial<PropertyDef> = {}): FieldMenuTarget => ({ kind: 'property', property: { id: type, name: type, type, ...extra } });

describe('fieldMenuActions', () => {
	it.each([
		['text', prop('text'), ['identity']],
		['select', prop('select'), ['identity', 'configure-options']],
		['status', prop('status'), ['identity', 'configure-options']],
		['tags', prop('tags'), ['identity', 'configure-options']],
		['relation', prop('relation'), ['identity', 'configure-relation']],
		['number', prop('number'), ['identity', 'display-as-number']],
		['date', prop('date'), ['identity', 'display-as-date']],
		['calendar', prop('calendar'), ['identity', 'display-as-date']],
		['number rollup', prop('rollup', { rollupOutputType: 'number' }), ['identity', 'configure-rollup', 'display-as-number']],
		['date rollup', prop('rollup', { config: { outputType: 'date' } }), ['identity', 'configure-rollup', 'display-as-date']],
		['date-range formula', prop('formula', { outputKind: 'date-range' }), ['identity', 'edit-formula', 'display-as-date']],
		['text formula', prop('formula', { outputKind: 'text' }), ['identity', 'edit-formula']],
		['metadata date', { kind: 'file-metadata', fieldId: 'meta:x', fieldType: 'date' }, ['display-as-date']],
		['metadata text', { kind: 'file-metadata', fieldId: 'meta:y', fieldType: 'text' }, []]
	] as [string, FieldMenuTarget, string[]][])('%s', (_, target, actions) => {
		expect(fieldMenuActions(target)).toEqual(actions);
	});
});

describe('composition', () => {
	const sep: MenuItem = { type: 'separator' };
	const a = (id: string): MenuItem => ({ type: 'action', id, label: id });
	it('joins sections with single separators and drops stray ones', () => {
		expect(joinMenuSections([[sep, a('x')], [], [a('y'), sep], [a('z')]])).toEqual([a('x'), sep, a('y'), sep, a('z')]);
		expect(joinMenuSections([[], [], []])).toEqual([]);
	});

	it('places surface items between the property items and the danger footer; Edit formula among the property items', () => {
		const workspace = { getProperty: () => undefined, properties: [] } as unknown as WorkspaceManager;
		const items = buildComposedFieldMenuItems({ target: prop('formula', { outputKind: 'text' }), workspace, onClose: () => {} }, [a('sort')]);
		expect(items.map((i) => ('id' in i ? i.id : i.type))).toEqual(['field-identity', 'field-edit-formula', 'separator', 'sort', 'separator', 'field-delete-property']);
		expect(items.at(-1)).toMatchObject({ label: 'Delete property', danger: true });
	});
});

describe('deleting a property', () => {
	const relation: PropertyDef = { id: 'rel', name: 'Related', type: 'relation' };
	const rollup: PropertyDef = { id: 'roll', name: 'Count', type: 'rollup', config: { rollupRelationPropertyId: 'rel' } };
	const formula: PropertyDef = { id: 'f', name: 'Double', type: 'formula', config: { formula: { dependencies: ['roll'] } } };
	const text: PropertyDef = { id: 't', name: 'Note', type: 'text' };

	it('names the Rollups and the Formulas reached through them', () => {
		const dependents = collectPropertyDeletionDependents([relation, rollup, formula, text], 'rel');
		expect(dependents.map((p) => p.id)).toEqual(['roll', 'f']);
		expect(propertyInUseMessage(dependents)).toBe('Delete or reassign these dependent Properties first: Count, Double.');
		expect(collectPropertyDeletionDependents([relation, rollup, formula, text], 't')).toEqual([]);
	});

	it('refuses a used property with "Property is in use" and deletes nothing', async () => {
		const invoke = vi.fn();
		const workspace = { properties: [relation, rollup], env: { channel: { invoke } } } as unknown as WorkspaceManager;
		const modals = { alert: vi.fn(async () => {}), confirm: vi.fn(async () => true) };
		expect(await openDeletePropertyFlow(workspace, relation, modals as never)).toBe(false);
		expect(modals.alert).toHaveBeenCalledWith(expect.objectContaining({ title: 'Property is in use', message: 'Delete or reassign these dependent Properties first: Count.' }));
		expect(modals.confirm).not.toHaveBeenCalled();
		expect(invoke).not.toHaveBeenCalled();
	});
});
