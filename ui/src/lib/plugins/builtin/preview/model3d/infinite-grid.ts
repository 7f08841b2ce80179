// A ground grid without edges: a plane that follows the camera, drawn with cell and section lines
// that fade out with the distance from the camera.
import * as THREE from 'three';

export interface InfiniteGridOptions {
	cellSize: number;
	sectionSize: number;
	cellColor: THREE.ColorRepresentation;
	sectionColor: THREE.ColorRepresentation;
	fadeDistance: number;
	cellThickness?: number;
	sectionThickness?: number;
}

const vertexShader = /* glsl */ `
uniform float uExtent;
varying vec3 vWorld;
void main() {
	vec3 local = vec3(position.x, 0.0, position.y) * uExtent;
	vec4 world = modelMatrix * vec4(local, 1.0);
	world.xz += cameraPosition.xz;
	vWorld = world.xyz;
	gl_Position = projectionMatrix * viewMatrix * world;
}`;

const fragmentShader = /* glsl */ `
uniform float uCellSize;
uniform float uSectionSize;
uniform float uCellThickness;
uniform float uSectionThickness;
uniform float uFadeDistance;
uniform vec3 uCellColor;
uniform vec3 uSectionColor;
varying vec3 vWorld;
float lines(float size, float thickness) {
	vec2 r = vWorld.xz / size;
	vec2 g = abs(fract(r - 0.5) - 0.5) / fwidth(r);
	return 1.0 - min(min(g.x, g.y) + 1.0 - thickness, 1.0);
}
void main() {
	float cell = lines(uCellSize, uCellThickness);
	float section = lines(uSectionSize, uSectionThickness);
	float fade = 1.0 - min(distance(cameraPosition.xz, vWorld.xz) / uFadeDistance, 1.0);
	float alpha = max(cell, section) * fade;
	if (alpha <= 0.0) discard;
	gl_FragColor = vec4(mix(uCellColor, uSectionColor, min(1.0, section)), alpha);
	#include <colorspace_fragment>
}`;

/** The grid as a mesh; its uniforms carry the options. */
export function createInfiniteGrid(options: InfiniteGridOptions): THREE.Mesh<THREE.PlaneGeometry, THREE.ShaderMaterial> {
	const material = new THREE.ShaderMaterial({
		uniforms: {
			uExtent: { value: options.fadeDistance },
			uCellSize: { value: options.cellSize },
			uSectionSize: { value: options.sectionSize },
			uCellThickness: { value: options.cellThickness ?? 0.5 },
			uSectionThickness: { value: options.sectionThickness ?? 1 },
			uFadeDistance: { value: options.fadeDistance },
			uCellColor: { value: new THREE.Color(options.cellColor) },
			uSectionColor: { value: new THREE.Color(options.sectionColor) }
		},
		vertexShader,
		fragmentShader,
		transparent: true,
		depthWrite: false,
		side: THREE.DoubleSide
	});
	const grid = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), material);
	// The plane moves with the camera in the shader; its bounds would cull it wrongly.
	grid.frustumCulled = false;
	return grid;
}
