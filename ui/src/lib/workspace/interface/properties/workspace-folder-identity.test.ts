// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { WorkspaceChannel, WorkspaceSchema } from '../../model/workspace-types';
import { WorkspaceManager } from '../workspace-manager.svelte';
import { WorkspaceRepository } from '../workspace-repository.svelte';

function harness(stored: WorkspaceSchema) {
	const saved: WorkspaceSchema[] = [];
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			if (name === 'get_workspace_schema_cmd') return stored;
			if (name === 'save_workspace_schema_cmd') return void saved.push(args.schema as WorkspaceSchema);
			throw new Error(`no handler for ${name}`);
		}) as WorkspaceChannel['invoke']
	};
	const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository: new WorkspaceRepository(channel) });
	return { manager, saved };
}

const schema: WorkspaceSchema = { version: 7, name: 'Projects', icon: 'star', properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] };

describe('updateWorkspaceIdentity', () => {
	it('removes the custom name when it is cleared, keeping the icon', async () => {
		const { manager, saved } = harness(schema);
		expect(await manager.updateWorkspaceIdentity('/ws', { name: null })).toBe(true);
		expect(saved[0]).not.toHaveProperty('name');
		expect(saved[0].icon).toBe('star');
	});

	it('answers false when the schema cannot be read', async () => {
		const { manager, saved } = harness(undefined as unknown as WorkspaceSchema);
		expect(await manager.updateWorkspaceIdentity('/ws', { icon: 'moon' })).toBe(false);
		expect(saved).toEqual([]);
	});
});
