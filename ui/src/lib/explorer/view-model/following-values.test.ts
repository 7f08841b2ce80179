// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { encodeSortJob } from './sort-job';
import { followingValues } from './following-values';
import { entry } from './test-entries';
import { NO_METADATA, type PropertyDef, type PropertyValue, type WorkspaceFields } from './workspace-fields';

const cost: PropertyDef = { id: 'cost', name: 'Cost', type: 'number' };

describe('a pass over every listed value', () => {
	it('reads the values through the Workspace reader by path, and hears one still being fetched', () => {
		const values: Record<string, PropertyValue> = { '/t/a': { valueNumber: 3 }, '/t/c': { valueNumber: 1 } };
		const byIdReads: string[] = [];
		const revisions: string[] = [];
		const workspace: WorkspaceFields = {
			isInWorkspace: true,
			properties: [cost],
			getProperty: (id) => (id === cost.id ? cost : undefined),
			fileIdForPath: (path) => path,
			getPropertyValueByFileId: (id) => void byIdReads.push(id),
			getPropertyValue: () => undefined,
			valuesRevision: (id) => (revisions.push(id), 0),
			valueReader: (onLoading) => (path) => {
				if (path === '/t/b') onLoading?.();
				return values[path];
			}
		};
		const { workspace: pass, loading } = followingValues(workspace, ['cost']);
		const files = ['a', 'b', 'c'].map((n) => entry(n));
		const job = encodeSortJob(files, [{ property: 'cost', order: 'asc' }], { workspace: pass, metadata: NO_METADATA, foldersFirst: true });
		expect(job.properties.cost.values).toEqual([{ valueNumber: 3 }, undefined, { valueNumber: 1 }]);
		expect([loading?.seen, revisions, byIdReads]).toEqual([true, ['cost'], []]);
	});
});
