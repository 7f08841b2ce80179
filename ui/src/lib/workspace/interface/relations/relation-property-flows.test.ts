// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ModalManager } from 'brenmoor-ui';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { createPropertyFromType, propertyCreationHooks } from '../properties/add-property-menu';
import { openDeletePropertyFlow, twoWayRelationDeletion } from '../properties/delete-property-flow';
import { buildFieldMenuItems, fieldMenuHooks } from '../properties/field-menu';
import { installRelationPropertyFlows, openRelationTarget, readPairedPropertyName, relationNavigation } from './relation-property-flows';
import { relationPickerEmptyMessage } from './relation-targets';

const relation: PropertyDef = { id: 'r', name: 'Related to', type: 'relation', config: { targetCollection: '/ws', targetWorkspaceId: 'w1' } };
const twoWay: PropertyDef = {
	id: 'r2',
	name: 'Authors',
	type: 'relation',
	config: { targetCollection: '/people', targetWorkspaceId: 'w2', relationDirection: 'two-way', relationCounterpartPropertyId: 'back' }
};

function fakeManager(handlers: Record<string, (args: Record<string, unknown>) => unknown>, properties: PropertyDef[] = [relation]) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const manager = {
		isInWorkspace: true,
		propertyDefsKnown: true,
		workspacePath: '/ws',
		workspaceId: 'w1',
		schema: { name: 'Shelf' },
		properties,
		lastPropertyMutationError: null,
		getProperty: (id: string) => properties.find((p) => p.id === id),
		commitPropertyList: vi.fn(),
		setPropertyList: vi.fn(),
		showPropertyColumn: vi.fn(),
		record: { deleteProperty: vi.fn() },
		env: {
			known: { list: () => [{ workspaceId: 'w1', path: '/ws', name: 'ws' }] },
			channel: {
				invoke: async (name: string, args: Record<string, unknown> = {}) => {
					calls.push({ name, args });
					if (!handlers[name]) throw new Error(`no handler for ${name}`);
					return handlers[name](args);
				}
			}
		}
	};
	return { manager: manager as unknown as WorkspaceManager, calls };
}

/** Modals that answer each opened dialog with the next given result, recording its props. */
function answering(...results: unknown[]) {
	const opened: Record<string, unknown>[] = [];
	const modals = {
		open: vi.fn(async (_component: unknown, props: Record<string, unknown>) => {
			opened.push(props);
			return results.shift();
		}),
		alert: vi.fn(async () => {}),
		confirm: vi.fn(async () => true)
	};
	return { modals: modals as unknown as ModalManager, opened, raw: modals };
}

afterEach(() => {
	delete propertyCreationHooks.createRelation;
	delete propertyCreationHooks.createRollup;
	delete fieldMenuHooks.relationConfiguration;
	delete fieldMenuHooks.rollupConfiguration;
	delete twoWayRelationDeletion.choose;
	for (const key of Object.keys(relationNavigation)) delete relationNavigation[key as keyof typeof relationNavigation];
});

describe('creating from Add Property', () => {
	it('a Relation to the current workspace goes to the core with the dialog choice; a cancelled dialog creates nothing', async () => {
		installRelationPropertyFlows();
		const created = { ...relation, id: 'new' };
		const { manager, calls } = fakeManager({ create_relation_property_cmd: () => ({ property: created }) });
		const choice = { displayName: 'Related to', targetWorkspacePath: '/ws', targetWorkspaceId: 'w1', direction: 'one-way' };
		const { modals, opened } = answering(choice, null);
		await createPropertyFromType(manager, 'relation', modals);
		expect(opened[0]).toMatchObject({ current: { path: '/ws', workspaceId: 'w1', name: 'Shelf' } });
		expect(calls).toEqual([
			{
				name: 'create_relation_property_cmd',
				args: { workspacePath: '/ws', targetWorkspacePath: '/ws', displayName: 'Related to', counterpartDisplayName: null, direction: 'one-way' }
			}
		]);
		expect(await createPropertyFromType(manager, 'relation', modals)).toBeUndefined();
		expect(calls).toHaveLength(1);
	});

	it('a Rollup takes the dialog name and configuration; without a Relation it is refused before any dialog', async () => {
		installRelationPropertyFlows();
		const { manager, calls } = fakeManager({ create_property_cmd: (args) => ({ id: args.propertyId, name: args.name, displayName: args.displayName, type: 'rollup', config: args.config }) });
		const config = { rollupRelationPropertyId: 'r', rollupSourcePropertyId: 'name', rollupCalculation: 'count-related', rollupOutputType: 'number' };
		const { modals, raw } = answering({ displayName: 'Related to count', config });
		await createPropertyFromType(manager, 'rollup', modals);
		expect(calls[0]).toMatchObject({ name: 'create_property_cmd', args: { displayName: 'Related to count', propertyType: 'rollup', config } });

		const bare = fakeManager({}, []);
		expect(await createPropertyFromType(bare.manager, 'rollup', modals)).toBeUndefined();
		expect(raw.open).toHaveBeenCalledTimes(1);
	});
});

describe('deleting a two-way Relation', () => {
	it.each([
		['the paired name read from the target', { get_workspace_schema_cmd: () => ({ properties: [{ id: 'back', name: 'back', displayName: 'Books' }] }) }, 'Books'],
		['a schema that cannot be read', { get_workspace_schema_cmd: () => Promise.reject(new Error('gone')) }, 'paired Property'],
		['a schema without properties, from the property list', { get_workspace_schema_cmd: () => ({ properties: [] }), get_properties_cmd: () => [{ id: 'back', name: 'Shelf' }] }, 'Shelf'],
		['a counterpart found nowhere', { get_workspace_schema_cmd: () => ({ properties: [] }), get_properties_cmd: () => [] }, 'paired Property']
	])('names %s', async (_name, handlers, paired) => {
		const { manager } = fakeManager(handlers, [twoWay]);
		expect(await readPairedPropertyName(manager, twoWay)).toBe(paired);
	});

	it.each([
		['"Delete Authors only" keeps the counterpart', 'counterpart'],
		['"Delete both Properties" keeps nothing', 'none']
	])('%s', async (_name, keep) => {
		installRelationPropertyFlows();
		const { manager, calls } = fakeManager(
			{ get_workspace_schema_cmd: () => ({ properties: [{ id: 'back', name: 'Books' }] }), change_two_way_relation_cmd: () => ({ affectedWorkspaceIds: ['w1', 'w2'] }) },
			[twoWay]
		);
		const { modals, opened, raw } = answering(keep);
		expect(await openDeletePropertyFlow(manager, twoWay, modals)).toBe(true);
		expect(opened[0]).toEqual({ name: 'Authors', pairedName: 'Books' });
		expect(raw.confirm).not.toHaveBeenCalled();
		expect(calls.at(-1)).toEqual({ name: 'change_two_way_relation_cmd', args: { workspacePath: '/ws', propertyId: 'r2', keep } });
	});

	it('a cancelled choice deletes nothing', async () => {
		installRelationPropertyFlows();
		const { manager, calls } = fakeManager({ get_workspace_schema_cmd: () => ({ properties: [{ id: 'back', name: 'Books' }] }) }, [twoWay]);
		expect(await openDeletePropertyFlow(manager, twoWay, answering(null).modals)).toBe(false);
		expect(calls.map((c) => c.name)).toEqual(['get_workspace_schema_cmd']);
	});
});

describe('the field menu and opening targets', () => {
	it('offers "Configure property" for a Relation and "Configure rollup" for a Rollup once installed', () => {
		const rollup: PropertyDef = { id: 'c', name: 'Count', type: 'rollup', rollupOutputType: 'number', config: { rollupRelationPropertyId: 'r', rollupOutputType: 'number' } };
		const { manager } = fakeManager({}, [relation, rollup]);
		const labels = (p: PropertyDef) => buildFieldMenuItems({ target: { kind: 'property', property: p }, workspace: manager, onClose: () => {} }).map((i) => ('label' in i ? i.label : i.type));
		expect(labels(relation)).toEqual(['custom']);
		installRelationPropertyFlows();
		expect(labels(relation)).toEqual(['custom', 'Configure property']);
		expect(labels(rollup)).toEqual(['custom', 'Configure rollup', 'Display as']);
	});

	it('opens folders in a folder tab and files in a file tab', () => {
		const openFolderTab = vi.fn();
		const openFileTab = vi.fn();
		installRelationPropertyFlows({ openFolderTab, openFileTab });
		openRelationTarget('/ws/sub', true);
		openRelationTarget('/ws/b.pdf', false);
		expect(openFolderTab).toHaveBeenCalledWith('/ws/sub');
		expect(openFileTab).toHaveBeenCalledWith('/ws/b.pdf');
	});

	it.each([
		['unavailable', '', 'Target workspace is unavailable'],
		['notFound', 'x', 'Target workspace was not found'],
		['ready', ' ', 'No items available'],
		['ready', 'zz', 'No matching items']
	] as const)('an empty %s search with query %j reads "%s"', (state, query, message) => {
		expect(relationPickerEmptyMessage(state, query)).toBe(message);
	});
});
