// The Workspace value types live in the workspace feature; explorer modules keep this path.
export * from '$lib/workspace/model/workspace-fields';
