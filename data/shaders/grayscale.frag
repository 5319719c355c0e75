#version 130
// Shows a picture in shades of grey, weighted by how bright each channel looks.
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTexture;
uniform bool uTextured;
out vec4 fragColour;

void main()
{
    vec4 c = vColour;
    if (uTextured)
        c *= texture(uTexture, vUV);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    fragColour = vec4(vec3(grey), c.a);
}
