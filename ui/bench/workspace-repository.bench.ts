// The cell repository's hot paths: a scroll step's demand (60 rows × 20 properties, answered from
// memory after the first fetch) and applying 10,000 canonical deltas. Goals: 1 ms and 20 ms.
import { bench, describe } from 'vitest';
import type { WorkspaceCellDelta, WorkspaceChannel, WorkspaceOpenSnapshot } from '../src/lib/workspace/model/workspace-types';
import { WorkspaceRepository, type WorkspaceRepositoryRecord } from '../src/lib/workspace/interface/workspace-repository.svelte';

const FILES = 10_000;
const PROPERTIES = 20;

const snapshot: WorkspaceOpenSnapshot = {
	descriptor: { workspaceId: 'w', rootPath: '/bench' },
	schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
	properties: Array.from({ length: PROPERTIES }, (_, i) => ({ id: `p${i}`, name: `p${i}`, type: 'number' })),
	files: Array.from({ length: FILES }, (_, i) => ({ id: `f${i}`, path: `/bench/file ${i}`, filename: `file ${i}` }))
};

const channel: WorkspaceChannel = {
	invoke: (async (name: string, args: Record<string, unknown> = {}) => {
		if (name === 'get_workspace_open_snapshot_cmd') return snapshot;
		const cells = (args.request as { cells: { fileId: string; propertyId: string }[] }).cells;
		return { cells: cells.map((c) => ({ ...c, value: { valueNumber: 1 } })) };
	}) as WorkspaceChannel['invoke']
};

const record: WorkspaceRepositoryRecord = await new WorkspaceRepository(channel).acquireByPath('/bench');
const step = (start: number) =>
	Array.from({ length: 60 }, (_, r) => `f${(start + r) % FILES}`).flatMap((fileId) => snapshot.properties.map((p) => ({ fileId, propertyId: p.id })));
await record.request(step(0), 'presentation');

let version = 0;
const deltas = (): WorkspaceCellDelta[] =>
	Array.from({ length: 10_000 }, (_, i) => ({
		workspaceId: 'w',
		fileId: `f${i % FILES}`,
		propertyId: `p${i % PROPERTIES}`,
		operation: 'set',
		value: { valueNumber: i },
		mutationVersion: ++version
	}));

describe('workspace repository', () => {
	bench('a scroll step of 60 rows × 20 properties, served from memory', async () => {
		await record.replaceDemand('bench:presentation', step(0), 'presentation');
	});
	// Each run applies a fresh batch with newer versions, made before the timing starts.
	const RUNS = 40;
	const batches = Array.from({ length: RUNS + 10 }, deltas);
	let next = 0;
	bench(
		'10,000 canonical deltas',
		() => {
			record.applyCanonicalDeltas(batches[next++ % batches.length]);
		},
		{ iterations: RUNS, time: 0, warmupIterations: 5, warmupTime: 0 }
	);
});
