// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../model/workspace-types';
import { FORMULA_EDITOR_NEEDED } from '../model/formula-services';
import { WorkspaceManager } from './workspace-manager.svelte';
import { createProperty, setPropertyValuesAtomic, updateProperty } from './workspace-mutations';
import { WorkspaceRepository } from './workspace-repository.svelte';

const formula: PropertyDef = { id: 'f', name: 'f', type: 'formula', config: { formula: { ast: { kind: 'literal' }, dependencies: [], outputType: { kind: 'number' } } } };

async function loaded(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const snapshot: WorkspaceOpenSnapshot = {
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties: [{ id: 'tags', name: 'tags', type: 'tags' }, formula],
		files: [{ id: 'a', path: '/ws/a', filename: 'a' }]
	};
	const all: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: () => snapshot,
		...handlers
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (!all[name]) throw new Error(`no handler for ${name}`);
			return all[name](args);
		}) as WorkspaceChannel['invoke']
	};
	const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository: new WorkspaceRepository(channel) });
	await manager.loadWorkspace('/ws');
	return { manager, calls };
}

describe('schema changes', () => {
	it('refuses a second Tags property with the toast and no command', async () => {
		const { manager, calls } = await loaded({});
		const toastError = vi.fn();
		expect(await createProperty(manager, 'Labels', 'tags', null, { toastError })).toBeUndefined();
		expect(toastError).toHaveBeenCalledWith('This Workspace Folder already has a Tags property.');
		expect(calls.some((c) => c.name === 'create_property_cmd')).toBe(false);
	});

	it('removes the optimistic definition again when the create fails, with the core message', async () => {
		const { manager } = await loaded({ create_property_cmd: () => Promise.reject('Property name is taken') });
		expect(await createProperty(manager, 'Price', 'number')).toBeUndefined();
		expect(manager.properties.map((p) => p.id)).toEqual(['tags', 'f']);
		expect(manager.lastPropertyMutationError).toBe('Property name is taken');
	});

	it('saves a Formula edit keeping tree and output type, and refuses a retype without the formula editor', async () => {
		const { manager, calls } = await loaded({ update_formula_property_cmd: () => ({ semanticChanged: false }) });
		const config = { ...formula.config, displayAs: 'number-currency-usd' };
		expect(await updateProperty(manager, 'f', { config })).toBe(true);
		expect(calls.find((c) => c.name === 'update_formula_property_cmd')?.args.formulaConfigs).toEqual({ f: config });
		expect(manager.getProperty('f')?.config?.displayAs).toBe('number-currency-usd');
		const retyped = { formula: { ...formula.config!.formula!, outputType: { kind: 'text' } } };
		expect(await updateProperty(manager, 'f', { config: retyped })).toBe(false);
		expect(manager.lastPropertyMutationError).toBe(FORMULA_EDITOR_NEEDED);
	});

	it('sends one mutation per property, the last value at the place of its first mention', async () => {
		const { manager, calls } = await loaded({ set_file_property_values_atomic_cmd: () => ({ cells: [], dependentDeltas: [] }) });
		const mutations = [
			{ propertyId: 'x', value: { valueNumber: 1 } },
			{ propertyId: 'y', value: { valueNumber: 2 } },
			{ propertyId: 'x', value: { valueNumber: 3 } }
		];
		expect(await setPropertyValuesAtomic(manager, '/ws/a', 'a', mutations)).toBe(true);
		expect(calls.find((c) => c.name === 'set_file_property_values_atomic_cmd')?.args.mutations).toEqual([
			{ propertyId: 'x', value: { valueNumber: 3 } },
			{ propertyId: 'y', value: { valueNumber: 2 } }
		]);
	});
});
