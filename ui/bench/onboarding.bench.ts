// @vitest-environment node
// Onboarding and settings figures against their goals.
import { bench, describe } from 'vitest';
import { buildTreeRows, type WorkspaceFile } from '../src/lib/settings/known-workspaces.logic';

// The Known Workspaces inspector's tree of 50,000 member paths: 50 folders of 10 subfolders,
// numbered names that only natural order sorts right, given in shuffled order.
const MEMBERS = 50_000;
const members: WorkspaceFile[] = Array.from({ length: MEMBERS }, (_, i) => {
	const name = `Photo ${i % 100}.jpg`;
	return { path: `Album ${i % 50}/Day ${Math.floor(i / 50) % 10}/${name}`, filename: name };
});
for (let i = members.length - 1; i > 0; i--) {
	const j = (i * 7919) % (i + 1);
	[members[i], members[j]] = [members[j], members[i]];
}

describe(`Known Workspaces tree rows for ${MEMBERS.toLocaleString('en')} member paths in natural order (goal: 200 ms)`, () => {
	bench('sort and build the rows', () => {
		buildTreeRows(members);
	}, { iterations: 10, warmupIterations: 2 });
});
