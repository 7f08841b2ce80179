// Before a Workspace Folder loads, a portable bundle inside it is bound to the profile: a
// colliding Folder ID asks to open a copy, and a bundle the profile does not know asks first.
import type { WorkspaceChannel } from '../model/workspace-types';

export interface PortableWorkspaceInspection {
	hasPortableBundle: boolean;
	folderId: string | null;
	hasCollision: boolean;
	alreadyRegistered: boolean;
}

export interface PortableConsent {
	confirm(options: { title: string; message: string; confirmLabel: string; cancelLabel: string }): Promise<boolean>;
}

export const OPEN_AS_COPY_PROMPT = {
	title: 'Open as copy?',
	message: 'This portable workspace uses a Folder ID that is already registered in your profile. Open it as a separate copy with a new Folder ID?',
	confirmLabel: 'Open as copy',
	cancelLabel: 'Cancel'
};

export const OPEN_UNKNOWN_PROMPT = {
	title: 'Open Workspace Folder?',
	message: 'This folder holds Quorex data that this profile does not know. Open it as a Workspace Folder?',
	confirmLabel: 'Open',
	cancelLabel: 'Cancel'
};

/** Answers whether the load may go on; `unbundled` runs as soon as the folder is found to hold no portable bundle (nothing to bind). */
export async function bindPortableWorkspace(channel: WorkspaceChannel, path: string, consent?: PortableConsent, unbundled?: () => void): Promise<boolean> {
	let inspection: PortableWorkspaceInspection;
	try {
		inspection = await channel.invoke<PortableWorkspaceInspection>('inspect_portable_workspace_cmd', { path });
	} catch {
		// An unreadable bundle leaves the folder plain.
		return false;
	}
	if (!inspection?.hasPortableBundle) {
		unbundled?.();
		return true;
	}
	if (inspection.hasCollision) {
		if (!(await consent?.confirm(OPEN_AS_COPY_PROMPT))) return false;
	} else if (!inspection.alreadyRegistered) {
		// A stick from elsewhere is not made part of the profile by merely browsing it.
		if (!(await consent?.confirm(OPEN_UNKNOWN_PROMPT))) return false;
	}
	try {
		await channel.invoke('open_workspace_as_copy_cmd', { path });
		return true;
	} catch {
		return false;
	}
}
