// The drives and cloud locations a pane's explorer knows, in the form the identity resolver reads.
import type { IdentityCloudLocation, IdentityDrive } from '../folder-identity';
import { ExplorerPane } from './explorer-pane.svelte';

const named = (value: unknown): value is { path: string; label: string } => {
	const v = value as { path?: unknown; label?: unknown } | null;
	return typeof v?.path === 'string' && typeof v.label === 'string';
};

export function paneLocationSources(explorer: unknown): {
	drives?: IdentityDrive[];
	cloudLocations?: IdentityCloudLocation[];
} {
	if (!(explorer instanceof ExplorerPane)) return {};
	const { drives, cloudLocations } = explorer.fileSystem;
	return {
		drives: Array.isArray(drives) ? (drives.filter(named) as IdentityDrive[]) : [],
		cloudLocations: Array.isArray(cloudLocations) ? (cloudLocations.filter(named) as IdentityCloudLocation[]) : []
	};
}
